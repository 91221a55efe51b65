import { rxMethod } from '@ngrx/signals/rxjs-interop';
import { EMPTY, Observable, catchError, finalize, pipe, switchMap, tap } from 'rxjs';

/** What to do with the answer of the newest request. */
export interface LatestHandlers<T> {
  next(value: T): void;
  error?(failure: unknown): void;
}

/** One stream of requests where only the newest may land. */
export interface Latest {
  /** Starts a request and drops the one before; resolves when it ends or is dropped, never rejects. */
  run<T>(request: Observable<T>, handlers: LatestHandlers<T>): Promise<void>;
  /** Drops the running request, if any. */
  cancel(): void;
}

interface Job {
  request: Observable<unknown>;
  handlers: LatestHandlers<unknown>;
  done: () => void;
}

/**
 * Requests where a newer one replaces the older: `switchMap` unsubscribes the older request (an HTTP call is
 * cancelled), so its answer or failure is never applied. Create it in an injection context; it ends with that context.
 */
export function latestOnly(): Latest {
  const start = rxMethod<Job>(
    pipe(
      switchMap(({ request, handlers, done }) =>
        request.pipe(
          tap({ next: (value) => handlers.next(value), error: (failure: unknown) => handlers.error?.(failure) }),
          catchError(() => EMPTY),
          finalize(done),
        ),
      ),
    ),
  );
  return {
    run<T>(request: Observable<T>, handlers: LatestHandlers<T>): Promise<void> {
      return new Promise((done) => start({ request, handlers: handlers as LatestHandlers<unknown>, done }));
    },
    cancel(): void {
      start({ request: EMPTY, handlers: { next: () => undefined }, done: () => undefined });
    },
  };
}
