import { Provider } from '@angular/core';
import { EventStream, OPEN_EVENT_STREAM } from '../live-tail';
import { MessageRecord } from '../message.model';

const CONNECTING = 0;
const OPEN = 1;
const CLOSED = 2;

/** An event stream the test drives: it delivers events and changes state as a browser's client would. */
export class FakeEventStream extends EventTarget implements EventStream {
  readyState = CONNECTING;
  closed = false;

  constructor(readonly url: string) {
    super();
  }

  open(): void {
    this.readyState = OPEN;
    this.dispatchEvent(new Event('open'));
  }

  emit(data: string, type = 'message'): void {
    this.dispatchEvent(new MessageEvent(type, { data }));
  }

  emitRecord(record: MessageRecord): void {
    this.emit(JSON.stringify(record));
  }

  /** A dropped connection the client will retry by itself. */
  drop(): void {
    this.readyState = CONNECTING;
    this.dispatchEvent(new Event('error'));
  }

  /** The end for good: a refused answer, or a client that gave up. */
  fail(): void {
    this.readyState = CLOSED;
    this.dispatchEvent(new Event('error'));
  }

  close(): void {
    this.closed = true;
    this.readyState = CLOSED;
  }
}

let offsets = 0;

/** A record with sensible fields; `over` sets the ones a test cares about. */
export function record(over: Partial<MessageRecord> = {}): MessageRecord {
  return {
    partition: 0,
    offset: offsets++,
    timestamp: Date.UTC(2026, 11, 16, 10, 30, 15, 42),
    key: 'k',
    keyEncoding: 'STRING',
    value: '{"a":1}',
    valueEncoding: 'STRING',
    headers: [],
    serializedValueSize: 7,
    ...over,
  };
}

/** Opens fake streams instead of the browser's, collecting each in `opened` for the test to drive. */
export function provideFakeEventStreams(opened: FakeEventStream[]): Provider {
  return {
    provide: OPEN_EVENT_STREAM,
    useValue: (url: string) => {
      const stream = new FakeEventStream(url);
      opened.push(stream);
      return stream;
    },
  };
}
