import { HttpErrorResponse } from '@angular/common/http';
import { Observable, defer, tap } from 'rxjs';
import { errorBody } from './error-body';

const SUMMARY_LIMIT = 300;

/**
 * Writes a start line, then an ok or failed line with the elapsed time, each prefixed "[nerio/<tag>]"
 * (tag "cluster" writes "[nerio/cluster]"); the response passes unchanged.
 */
export function logged<T>(tag: string, label: string, request: Observable<T>): Observable<T> {
  const prefix = `[nerio/${tag}]`;
  return defer(() => {
    const started = performance.now();
    const elapsed = () => Math.round(performance.now() - started);
    console.info(`${prefix} ${label}`);
    return request.pipe(
      tap({
        next: (value) => console.info(`${prefix} ${label} ok ${elapsed()}ms → ${summarise(value)}`),
        error: (failure: unknown) => console.warn(`${prefix} ${label} failed ${elapsed()}ms: ${reason(failure)}`),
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
