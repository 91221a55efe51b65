import { HttpTestingController } from '@angular/common/http/testing';
import { EnvironmentInjector, createEnvironmentInjector } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { SearchQuery } from '../message.model';
import { SEARCH_DISCONNECTED } from '../search-stream';
import { FakeEventStream, record } from '../testing/fake-event-stream';
import { setUpMessageTests } from '../testing/message-testing';
import { MessageSearchStore } from './message-search.store';

const QUERY: SearchQuery = { text: '', key: '', filter: 'value.customer.id == 7', from: null, to: null, direction: 'FORWARD', limit: 500 };
const progress = (over: object = {}) =>
  JSON.stringify({ scanned: 1000, matched: 2, skipped: 1, recordsPerSecond: 250000, partitions: [{ partition: 0, position: 250, start: 0, end: 1000 }], ...over });

describe('MessageSearchStore', () => {
  let injector: EnvironmentInjector;
  let store: InstanceType<typeof MessageSearchStore>;
  let http: HttpTestingController;
  let streams: FakeEventStream[];

  beforeEach(() => {
    ({ http, streams } = setUpMessageTests());
    injector = createEnvironmentInjector([MessageSearchStore], TestBed.inject(EnvironmentInjector));
    store = injector.get(MessageSearchStore);
  });

  afterEach(() => http.verify());

  const offsets = () => store.matches().map((r) => r.offset);
  const start = () => {
    store.start('c1', 'orders', QUERY);
    return streams.at(-1)!;
  };

  it('opens the search address and shows matches in arrival order, with progress, until the agent says done', () => {
    const stream = start();
    const url = new URL(stream.url);
    expect(url.pathname).toBe('/api/v1/clusters/c1/topics/orders/messages/search');
    expect(url.searchParams.get('filter')).toBe('value.customer.id == 7');
    stream.open();
    expect([store.running(), store.emptySentence(), store.fraction()]).toEqual([true, null, null]);

    stream.emit(JSON.stringify(record({ offset: 4 })), 'match');
    stream.emit('not json {', 'match');
    stream.emit(JSON.stringify(record({ offset: 9 })), 'match');
    stream.emit(progress(), 'progress');
    expect(offsets()).toEqual([4, 9]);
    expect(store.selected()?.offset).toBe(4);
    expect(store.progress()).toMatchObject({ scanned: 1000, matched: 2, skipped: 1, recordsPerSecond: 250000 });
    expect(store.fraction()).toBe(0.25);

    stream.emit(JSON.stringify({ reason: 'LIMIT' }), 'done');
    expect([store.status(), store.end(), stream.closed]).toEqual(['ended', 'LIMIT', true]);
    // Nothing after the end, and the client never reconnects to scan again.
    stream.emit(JSON.stringify(record({ offset: 10 })), 'match');
    stream.drop();
    expect([offsets(), store.failure()]).toEqual([[4, 9], null]);
  });

  it('says what was searched only once a scan ends without a match, never while it runs', () => {
    const stream = start();
    stream.open();
    stream.emit(progress({ scanned: 1234567, matched: 0 }), 'progress');
    expect(store.emptySentence()).toBeNull();
    stream.emit(JSON.stringify({ reason: 'END_OF_RANGE' }), 'done');
    expect(store.emptySentence()).toBe('No match in 1,234,567 records of orders, earliest → now.');
  });

  it('stops on Stop, on a new search, on reset and when the view ends, keeping what Stop found', () => {
    let stream = start();
    stream.open();
    stream.emit(JSON.stringify(record({ offset: 1 })), 'match');
    store.stop();
    stream.emit(JSON.stringify(record({ offset: 2 })), 'match');
    expect([stream.closed, store.status(), store.end(), offsets()]).toEqual([true, 'ended', 'CANCELLED', [1]]);

    stream = start();
    expect(offsets()).toEqual([]);
    const next = start();
    stream.emit(JSON.stringify(record({ offset: 3 })), 'match');
    expect([stream.closed, next.closed, offsets()]).toEqual([true, false, []]);

    store.reset();
    expect([next.closed, store.status(), store.query()]).toEqual([true, 'idle', null]);

    stream = start();
    injector.destroy();
    expect(stream.closed).toBe(true);
  });

  it('ends with the agent\'s sentence on an error event, and with its own when the connection breaks', () => {
    let stream = start();
    stream.open();
    stream.emit(JSON.stringify({ message: 'Topic orders was deleted during the search.', error: 'Not found' }), 'error');
    expect([store.status(), store.failure(), store.refusal(), stream.closed]).toEqual(['failed', 'Topic orders was deleted during the search.', null, true]);

    stream = start();
    stream.open();
    stream.drop();
    expect([store.status(), store.failure(), stream.closed]).toEqual(['failed', SEARCH_DISCONNECTED, true]);
  });

  it('reads a refused search\'s sentence with one plain request, for the field it names', async () => {
    const stream = start();
    stream.fail();
    const req = http.expectOne((r) => r.urlWithParams === stream.url);
    const sentence = "The filter has an error at column 14: undeclared reference to 'vlue'.";
    req.flush({ message: sentence, error: 'Bad filter' }, { status: 400, statusText: 'Bad Request' });
    await vi.waitFor(() => expect(store.refusal()).toBe(sentence));
    expect([store.status(), store.failure(), stream.closed]).toEqual(['failed', null, true]);
    store.clearRefusal();
    expect(store.refusal()).toBeNull();
  });

  it('drops the refusal of a search that was replaced while it was read', async () => {
    const stream = start();
    stream.fail();
    const req = http.expectOne(() => true);
    const next = start();
    req.flush({ message: 'The filter has an error at column 1: x.' }, { status: 400, statusText: 'Bad Request' });
    await Promise.resolve();
    await new Promise((r) => setTimeout(r));
    expect([store.refusal(), store.status(), next.closed]).toEqual([null, 'running', false]);
  });
});

describe('MessageSearchStore choice', () => {
  let store: InstanceType<typeof MessageSearchStore>;
  let http: HttpTestingController;
  let streams: FakeEventStream[];

  beforeEach(() => {
    ({ http, streams } = setUpMessageTests());
    store = createEnvironmentInjector([MessageSearchStore], TestBed.inject(EnvironmentInjector)).get(MessageSearchStore);
  });
  afterEach(() => http.verify());

  /** A search with matches at these offsets, ended for the reason given (or still running). */
  function searched(offsets: number[], end: string | null, query: SearchQuery = QUERY) {
    store.start('c1', 'orders', query);
    const stream = streams.at(-1)!;
    stream.open();
    for (const offset of offsets) stream.emit(JSON.stringify(record({ partition: 2, offset })), 'match');
    if (end) stream.emit(JSON.stringify({ reason: end }), 'done');
  }

  it('chooses records by their boxes, by position only', () => {
    searched([10, 11, 12], 'END_OF_RANGE');
    store.check(store.matches()[2]);
    store.check(store.matches()[0]);
    expect(store.choice()).toEqual({ records: [{ partition: 2, offset: 12 }, { partition: 2, offset: 10 }] });
  });

  it.each<[string, string | null, boolean, number | null]>([
    ['a scan of its whole range: the count is known', 'END_OF_RANGE', true, 2],
    ['a search stopped at its limit: more may match', 'LIMIT', true, null],
    ['a search the user stopped: the rest was not read', 'CANCELLED', true, null],
    ['a running search: not offered', null, false, null],
  ])('"all matches" after %s', (_case, end, offered, count) => {
    searched([10, 11], end, { ...QUERY, text: 'rush', limit: 2 });
    expect(store.canChooseAll()).toBe(offered);
    store.chooseAllMatches();
    if (!offered) {
      expect(store.choice()).toBeNull();
      return;
    }
    // The search itself is sent, with its keys and without its limit; every box on screen shows it.
    expect(store.choice()).toEqual({ query: { direction: 'FORWARD', text: 'rush', filter: 'value.customer.id == 7' }, count });
    expect(store.allChecked(store.matches())).toBe(true);
  });

  it('leaves "all matches" for the boxes when one is unchecked, and clears everything for a new search', () => {
    searched([10, 11, 12], 'END_OF_RANGE');
    store.chooseAllMatches();
    store.check(store.matches()[1]);
    expect([store.allMatches(), store.choice()]).toEqual([false, { records: [{ partition: 2, offset: 10 }, { partition: 2, offset: 12 }] }]);

    store.chooseAllMatches();
    searched([20], 'END_OF_RANGE');
    expect([store.allMatches(), store.checkedCount(), store.choice()]).toEqual([false, 0, null]);

    store.check(store.matches()[0]);
    store.reset();
    expect(store.choice()).toBeNull();
  });
});
