import { HttpErrorResponse } from '@angular/common/http';

/** What the console reads of an agent's error answer. */
export interface ErrorBody {
  message?: string;
  error?: string;
}

/** The error body of a failed request; a body that is not a JSON object has neither field. */
export function errorBody(failure: unknown): ErrorBody {
  if (!(failure instanceof HttpErrorResponse)) {
    return {};
  }
  let body: unknown = failure.error;
  if (typeof body === 'string') {
    try {
      body = JSON.parse(body);
    } catch {
      return {};
    }
  }
  if (typeof body !== 'object' || body === null || Array.isArray(body)) {
    return {};
  }
  const { message, error } = body as Record<string, unknown>;
  return {
    message: typeof message === 'string' && message !== '' ? message : undefined,
    error: typeof error === 'string' && error !== '' ? error : undefined,
  };
}

/** The body's message, or the view's own sentence when there is none. */
export function errorMessage(failure: unknown, fallback: string): string {
  return errorBody(failure).message ?? fallback;
}
