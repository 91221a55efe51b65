import { HttpContext, HttpContextToken } from '@angular/common/http';

/** Set on a request whose failure the view shows by itself, so no toast repeats it. */
export const QUIET = new HttpContextToken<boolean>(() => false);

export const quiet = () => new HttpContext().set(QUIET, true);

/**
 * The `error` reasons a request's view shows in its own way (an empty state, say) rather than as a toast; the
 * failure still reaches the caller.
 */
export const VIEW_HANDLES_ERRORS = new HttpContextToken<readonly string[]>(() => []);
