import { HttpContext, HttpContextToken } from '@angular/common/http';

/** Set on a request whose failure the view shows by itself, so no toast repeats it. */
export const QUIET = new HttpContextToken<boolean>(() => false);

export const quiet = () => new HttpContext().set(QUIET, true);
