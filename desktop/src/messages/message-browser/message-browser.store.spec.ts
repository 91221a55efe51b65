import { HttpTestingController } from '@angular/common/http/testing';
import { EnvironmentInjector, createEnvironmentInjector } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { ToastService } from '../../shared/toast/toast.service';
import { LIVE_TAIL_DISCONNECTED } from '../live-tail';
import { BrowseQuery } from '../message.model';
import { FakeEventStream, record } from '../testing/fake-event-stream';
import { setUpMessageTests } from '../testing/message-testing';
import { LIVE_RECORD_LIMIT, MessageBrowserStore } from './message-browser.store';

const QUERY: BrowseQuery = { position: 'LATEST', partition: null, offset: null, timestamp: null, limit: 100 };

describe('MessageBrowserStore', () => {
  let injector: EnvironmentInjector;
  let store: InstanceType<typeof MessageBrowserStore>;
  let http: HttpTestingController;
  let streams: FakeEventStream[];

  beforeEach(() => {
    ({ http, streams } = setUpMessageTests());
    // The store belongs to its view; an injector of its own lets a test end it as the view would.
    injector = createEnvironmentInjector([MessageBrowserStore], TestBed.inject(EnvironmentInjector));
    store = injector.get(MessageBrowserStore);
  });

  afterEach(() => http.verify());

  const toasts = () => TestBed.inject(ToastService).toasts().map((t) => [t.title, t.detail]);
  const offsets = () => store.records().map((r) => r.offset);

  async function browse(answer: object, status = 200): Promise<void> {
    const done = store.load('c1', 'orders', QUERY);
    const req = http.expectOne(() => true);
    if (status === 200) {
      req.flush(answer);
    } else {
      req.flush(answer, { status, statusText: 'Error' });
    }
    await done;
  }

  it('lists a read newest first and selects the record now on top', async () => {
    await browse({ records: [record({ offset: 1 }), record({ offset: 2 }), record({ offset: 3 })], truncated: true });
    expect(offsets()).toEqual([3, 2, 1]);
    expect(store.selected()?.offset).toBe(3);
    expect([store.truncated(), store.loadedOnce(), store.loading()]).toEqual([true, true, false]);

    await browse({ records: [], truncated: false });
    expect(offsets()).toEqual([]);
    expect(store.selected()).toBeNull();
  });

  it('keeps the records on screen when a read fails, adding "Topic not found" for a 404', async () => {
    await browse({ records: [record({ offset: 5 })], truncated: false });
    await browse({ message: 'Topic x not found.' }, 404);
    await browse({ message: 'Broker down.' }, 500);
    expect(offsets()).toEqual([5]);
    expect(store.loadedOnce()).toBe(true);
    expect(toasts()).toEqual([['Topic not found', undefined]]);
  });

  it('drops "limit reached" with the records it described: on a new topic and when a live tail starts', async () => {
    await browse({ records: [record({ offset: 1 })], truncated: true });
    store.reset();
    expect([store.records(), store.truncated()]).toEqual([[], false]);

    await browse({ records: [record({ offset: 1 })], truncated: true });
    store.startLive('c1', 'orders', null);
    expect([store.records(), store.truncated()]).toEqual([[], false]);
  });

  it('puts live records in front, keeps the newest 500 and the first selection', () => {
    store.startLive('c1', 'orders', 2);
    expect(streams.map((s) => s.url)).toEqual(['http://127.0.0.1:8090/api/v1/clusters/c1/topics/orders/messages/stream?partition=2']);
    expect([store.live(), store.records(), store.selected()]).toEqual([true, [], null]);
    for (let offset = 0; offset < 600; offset++) {
      streams[0].emitRecord(record({ partition: 2, offset }));
    }
    expect(store.records()).toHaveLength(LIVE_RECORD_LIMIT);
    expect(offsets().slice(0, 2)).toEqual([599, 598]);
    expect(offsets().at(-1)).toBe(100);
    expect(store.selected()?.offset).toBe(0);
    expect(store.dropped()).toBe(100);
  });

  it('holds the list still while paused, keeps the stream open, and puts what arrived in front on resume', () => {
    store.startLive('c1', 'orders', null);
    streams[0].emitRecord(record({ offset: 1 }));
    store.togglePause();
    for (let offset = 2; offset < 2 + LIVE_RECORD_LIMIT + 10; offset++) {
      streams[0].emitRecord(record({ offset }));
    }
    expect([offsets(), store.held().length, streams[0].closed, store.live()]).toEqual([[1], LIVE_RECORD_LIMIT, false, true]);
    // Held past 500, the oldest held fell off, and so does the one record on screen once they are put in front.
    expect(store.dropped()).toBe(10);
    store.togglePause();
    expect([store.paused(), store.held(), store.records().length, offsets()[0], offsets().at(-1)]).toEqual([false, [], LIVE_RECORD_LIMIT, 511, 12]);
    expect(store.dropped()).toBe(11);
    expect(store.selected()?.offset).toBe(1);

    // A new tail starts its count again; stopping ends the pause.
    store.togglePause();
    store.stopLive();
    expect([store.paused(), store.live()]).toEqual([false, false]);
    store.startLive('c1', 'orders', null);
    expect(store.dropped()).toBe(0);
  });

  it('ends a tail the agent closes with a toast, keeping the records and reading nothing new', () => {
    store.startLive('c1', 'orders', null);
    streams[0].emitRecord(record({ offset: 9 }));
    streams[0].drop();
    expect(store.live()).toBe(true);
    streams[0].fail();
    expect(store.live()).toBe(false);
    expect(streams[0].closed).toBe(true);
    expect(offsets()).toEqual([9]);
    expect(toasts()).toEqual([['Live tail stopped', LIVE_TAIL_DISCONNECTED]]);
    // No browse follows (verified after each test), and the tail can be started again.
    store.startLive('c1', 'orders', null);
    expect(streams).toHaveLength(2);
  });

  it('stops the stream on stop, on a new read and on a new topic, and lets nothing through afterwards', async () => {
    store.startLive('c1', 'orders', null);
    store.stopLive();
    streams[0].emitRecord(record());
    expect([streams[0].closed, store.live(), store.records()]).toEqual([true, false, []]);

    store.startLive('c1', 'orders', null);
    await browse({ records: [record({ offset: 1 })], truncated: false });
    streams[1].emitRecord(record({ offset: 2 }));
    expect([streams[1].closed, store.live(), offsets()]).toEqual([true, false, [1]]);

    store.startLive('c1', 'orders', null);
    store.reset();
    expect([streams[2].closed, store.live(), store.records(), store.loadedOnce()]).toEqual([true, false, [], false]);
    expect(toasts()).toEqual([]);
  });

  it('stops the stream when the view ends', () => {
    store.startLive('c1', 'orders', null);
    injector.destroy();
    expect(streams[0].closed).toBe(true);
  });

  it('drops the answer of a read started before the topic changed', async () => {
    const stale = store.load('c1', 'old-topic', QUERY);
    const req = http.expectOne(() => true);
    store.reset();
    // The read is cancelled, so its answer can never land.
    expect(req.cancelled).toBe(true);
    await stale;
    expect([store.records(), store.truncated(), store.loadedOnce()]).toEqual([[], false, false]);
  });
});

describe('MessageBrowserStore check boxes', () => {
  let store: InstanceType<typeof MessageBrowserStore>;
  let http: HttpTestingController;
  let streams: FakeEventStream[];

  beforeEach(() => {
    ({ http, streams } = setUpMessageTests());
    store = createEnvironmentInjector([MessageBrowserStore], TestBed.inject(EnvironmentInjector)).get(MessageBrowserStore);
  });
  afterEach(() => http.verify());

  async function browse(...offsets: number[]): Promise<void> {
    const done = store.load('c1', 'orders', QUERY);
    http.expectOne(() => true).flush({ records: offsets.map((offset) => record({ offset })), truncated: false });
    await done;
  }
  const chosen = () => store.checkedItems().map((r) => `${r.partition}:${r.offset}`);

  it.each<[string, (s: typeof store) => void]>([
    ['a new read (another query)', (s) => void s.load('c1', 'orders', QUERY)],
    ['a live tail', (s) => s.startLive('c1', 'orders', null)],
    ['another topic', (s) => s.reset()],
  ])('clears the boxes on %s', async (_case, change) => {
    await browse(1, 2);
    store.toggleAll(store.records());
    expect(chosen()).toEqual(['0:2', '0:1']);
    change(store);
    expect(chosen()).toEqual([]);
    http.match(() => true).forEach((req) => req.flush({ records: [], truncated: false }));
  });

  it('keeps what was checked while a live tail adds records in front', () => {
    store.startLive('c1', 'orders', null);
    streams[0].emitRecord(record({ partition: 1, offset: 7 }));
    store.toggleChecked(store.records()[0]);
    streams[0].emitRecord(record({ partition: 1, offset: 8 }));
    expect([chosen(), store.allChecked(store.records())]).toEqual([['1:7'], false]);
  });
});
