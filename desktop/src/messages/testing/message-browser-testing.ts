import { HttpTestingController } from '@angular/common/http/testing';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { JsonViewerComponent } from '../json-viewer/json-viewer.component';
import { MessageBrowserComponent } from '../message-browser/message-browser.component';
import { CelFieldComponent } from '../message-search/cel-field.component';
import { MessageSearchComponent } from '../message-search/message-search.component';
import { FakeEventStream } from './fake-event-stream';
import { CelFieldStub, JsonViewerStub, setUpMessageTests } from './message-testing';

export interface MessageBrowserTest {
  fixture: ComponentFixture<MessageBrowserComponent>;
  http: HttpTestingController;
  streams: FakeEventStream[];
  host: HTMLElement;
}

/** The message browser on topic "orders" of cluster "c1", its code editors stood in for, after its first render. */
export async function openMessageBrowser(): Promise<MessageBrowserTest> {
  TestBed.overrideComponent(MessageBrowserComponent, { remove: { imports: [JsonViewerComponent] }, add: { imports: [JsonViewerStub] } });
  TestBed.overrideComponent(MessageSearchComponent, { remove: { imports: [CelFieldComponent] }, add: { imports: [CelFieldStub] } });
  const { http, streams } = setUpMessageTests(provideRouter([]));
  const fixture = TestBed.createComponent(MessageBrowserComponent);
  fixture.componentRef.setInput('clusterId', 'c1');
  fixture.componentRef.setInput('topicName', 'orders');
  await fixture.whenStable();
  return { fixture, http, streams, host: fixture.nativeElement };
}
