import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { Component, EnvironmentProviders, Provider, input } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { FakeEventStream, provideFakeEventStreams } from './fake-event-stream';

/**
 * The test bed of the message tests: the HTTP testing backend and fake event streams, collected in `streams`
 * as they are opened. Component overrides go before it.
 */
export function setUpMessageTests(...providers: (Provider | EnvironmentProviders)[]): { http: HttpTestingController; streams: FakeEventStream[] } {
  const streams: FakeEventStream[] = [];
  TestBed.configureTestingModule({
    providers: [provideHttpClient(), provideHttpClientTesting(), provideFakeEventStreams(streams), ...providers],
  });
  return { http: TestBed.inject(HttpTestingController), streams };
}

/** Stands in for the code view, which jsdom cannot lay out: it shows its content as plain text. */
@Component({ selector: 'app-json-viewer', template: '{{ content() }}' })
export class JsonViewerStub {
  readonly content = input<string | null>('');
  readonly language = input<string>('auto');
}
