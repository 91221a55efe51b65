import { HttpErrorResponse, HttpInterceptorFn } from '@angular/common/http';
import { inject } from '@angular/core';
import { catchError, throwError } from 'rxjs';
import { ToastService } from '../../shared/toast/toast.service';
import { AgentService } from './agent.service';
import { errorBody } from '../../shared/api/error-body';
import { QUIET, VIEW_HANDLES_ERRORS } from '../../shared/api/quiet';

/** Reports failures: no response starts the connection-loss check, an error status raises a toast. */
export const errorInterceptor: HttpInterceptorFn = (req, next) => {
  const agent = inject(AgentService);
  const toasts = inject(ToastService);
  return next(req).pipe(
    catchError((failure: unknown) => {
      if (failure instanceof HttpErrorResponse) {
        if (failure.status === 0) {
          void agent.connectionLost();
        } else if (!req.context.get(QUIET)) {
          const { message, error } = errorBody(failure);
          if (error !== undefined && req.context.get(VIEW_HANDLES_ERRORS).includes(error)) {
            return throwError(() => failure);
          }
          toasts.error(message ?? `Request failed (${failure.status})`, error !== message ? error : undefined);
        }
      }
      return throwError(() => failure);
    }),
  );
};
