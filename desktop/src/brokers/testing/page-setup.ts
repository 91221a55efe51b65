import { Dialog } from '@angular/cdk/dialog';
import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { of } from 'rxjs';

export const CLUSTER_API = 'http://127.0.0.1:8090/api/v1/clusters/c1';

/** The testing module of a brokers page: HTTP testing, a router, and confirmations answered by `confirmed`. */
export function setUpPage(confirmed: () => boolean): HttpTestingController {
  TestBed.configureTestingModule({
    providers: [
      provideHttpClient(),
      provideHttpClientTesting(),
      provideRouter([]),
      { provide: Dialog, useValue: { open: () => ({ closed: of(confirmed()), close: () => {} }) } },
    ],
  });
  return TestBed.inject(HttpTestingController);
}
