import { HttpErrorResponse } from '@angular/common/http';
import { Observable, defer, tap } from 'rxjs';
import { errorBody } from '../app/agent/error-body';

const PREFIX = '[nerio/cluster]';
const SUMMARY_LIMIT = 300;

/** Writes a start line, then an ok or failed line with the elapsed time; the response passes unchanged. */
export function logged<T>(label: string, request: Observable<T>): Observable<T> {
  return defer(() => {
    const started = performance.now();
    const elapsed = () => Math.round(performance.now() - started);
    console.info(`${PREFIX} ${label}`);
    return request.pipe(
      tap({
        next: (value) => console.info(`${PREFIX} ${label} ok ${elapsed()}ms → ${summarise(value)}`),
        error: (failure: unknown) => console.warn(`${PREFIX} ${label} failed ${elapsed()}ms: ${reason(failure)}`),
      }),
    );
  });
}

/** The response as text, cut to 300 characters with a note of its full length. */
export function summarise(value: unknown): string {
  let text: string;
  if (typeof value === 'string') {
    text = value;
  } else {
    let json: string | undefined;
    try {
      json = JSON.stringify(value);
    } catch {
      json = undefined;
    }
    text = json ? json : String(value);
  }
  return text.length > SUMMARY_LIMIT ? `${text.slice(0, SUMMARY_LIMIT)}… (${text.length} chars)` : text;
}

export function reason(failure: unknown): string {
  if (failure instanceof HttpErrorResponse) {
    return errorBody(failure).message ?? failure.message;
  }
  if (failure instanceof Error) {
    return failure.message;
  }
  return String(failure);
}
