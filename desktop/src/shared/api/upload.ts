import { HttpErrorResponse } from '@angular/common/http';
import { InjectionToken } from '@angular/core';

/** Makes the request an upload goes through; a test gives its own. */
export const OPEN_XHR = new InjectionToken<() => XMLHttpRequest>('OPEN_XHR', { factory: () => () => new XMLHttpRequest() });

/** An upload on its way: `done` settles with the answer, or rejects with an HttpErrorResponse (status 0 once aborted). */
export interface Upload<T> {
  done: Promise<T>;
  abort(): void;
}

/** The failure of an upload that `abort` stopped. */
export function wasAborted(failure: unknown): boolean {
  return failure instanceof HttpErrorResponse && failure.statusText === 'Aborted';
}

/**
 * POSTs a file as the request body. The HTTP client runs on fetch, which reports no upload progress, so this
 * one request goes through XMLHttpRequest: the browser streams the file from disk (it is never read into
 * memory here) and `progress` gets the bytes sent. A JSON answer is parsed; a failure carries the agent's
 * error body, which `errorMessage` reads as for any other request.
 */
export function uploadFile<T>(
  open: () => XMLHttpRequest,
  url: string,
  file: Blob,
  contentType: string,
  progress: (sent: number, total: number) => void,
): Upload<T> {
  const xhr = open();
  const done = new Promise<T>((resolve, reject) => {
    const fail = (statusText: string) =>
      reject(new HttpErrorResponse({ status: xhr.status, statusText, url, error: xhr.responseText || null }));
    xhr.upload.onprogress = (event) => progress(event.loaded, event.lengthComputable ? event.total : file.size);
    xhr.onload = () => {
      if (xhr.status < 200 || xhr.status >= 300) {
        fail(xhr.statusText || 'Error');
        return;
      }
      try {
        resolve((xhr.responseText ? JSON.parse(xhr.responseText) : null) as T);
      } catch {
        fail('Unreadable answer');
      }
    };
    xhr.onerror = () => fail('No answer');
    xhr.onabort = () => reject(new HttpErrorResponse({ status: 0, statusText: 'Aborted', url }));
    xhr.open('POST', url);
    xhr.setRequestHeader('Content-Type', contentType);
    xhr.setRequestHeader('Accept', 'application/json');
    xhr.send(file);
  });
  return { done, abort: () => xhr.abort() };
}
