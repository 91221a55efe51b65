import { HttpErrorResponse, HttpInterceptorFn } from '@angular/common/http';
import { retry, throwError, timer } from 'rxjs';

export const GET_RETRIES = 8;

/** Wait before retry number i (1-based): 300, 600, … ms, capped at 1500 ms. */
export function retryDelayMs(i: number): number {
  return Math.min(300 * i, 1500);
}

/** Retries a GET that got no response at all; other failures and methods pass through at once. */
export const retryInterceptor: HttpInterceptorFn = (req, next) => {
  const sent = next(req);
  if (req.method !== 'GET') {
    return sent;
  }
  return sent.pipe(
    retry({
      count: GET_RETRIES,
      delay: (failure: unknown, i: number) =>
        failure instanceof HttpErrorResponse && failure.status === 0 ? timer(retryDelayMs(i)) : throwError(() => failure),
    }),
  );
};
