import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { CLUSTER, COPIES_API, TOPICS_API, copy, detail, partition } from '../testing/topic.fixture';
import { TopicDetailStore } from './topic-detail.store';

const NOW = Date.parse('2026-03-01T12:00:00Z');
const minutesAgo = (minutes: number) => new Date(NOW - minutes * 60_000).toISOString();
const notFound = { status: 404, statusText: 'Not Found' };
const serverError = { status: 500, statusText: 'Server Error' };

describe('TopicDetailStore', () => {
  let http: HttpTestingController;
  let store: InstanceType<typeof TopicDetailStore>;

  // Lets the answers' promises resolve, with no timer moving on.
  const settle = () => vi.advanceTimersByTimeAsync(0);
  const topicGets = (name = 'orders') => http.match({ method: 'GET', url: `${TOPICS_API}/${name}` });
  const copyPolls = () => http.match({ method: 'GET', url: `${COPIES_API}/copy-1` });
  const groupGets = (name = 'orders') => http.match(`${TOPICS_API}/${name}/consumer-groups`);
  const watch = (name = 'orders') => http.expectOne(`${COPIES_API}?target=${name}`);

  /** Opens the view on a topic and answers its load; the copy watch is left for the test. */
  async function open(name = 'orders'): Promise<void> {
    store.open(CLUSTER, name);
    http.expectOne(`${TOPICS_API}/${name}`).flush(detail(name, [partition(0, 5)]));
    await settle();
  }

  beforeEach(() => {
    vi.useFakeTimers({ now: NOW });
    TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting(), TopicDetailStore] });
    http = TestBed.inject(HttpTestingController);
    store = TestBed.inject(TopicDetailStore);
  });

  afterEach(() => {
    http.verify();
    TestBed.resetTestingModule();
    vi.useRealTimers();
  });

  describe('loading the topic', () => {
    it.each([
      ['404', notFound, 'Topic not found.'],
      ['500', serverError, 'Could not load topic details.'],
    ])('says so for status %s', async (_status, status, text) => {
      store.open(CLUSTER, 'orders');
      expect([store.loading(), store.error()]).toEqual([true, null]);
      topicGets()[0].flush({ message: 'x' }, status);
      watch().flush([]);
      await settle();
      expect([store.loading(), store.error()]).toEqual([false, text]);
    });

    it('drops the answer for a topic the view has left', async () => {
      store.open(CLUSTER, 'orders');
      store.open(CLUSTER, 'payments');
      topicGets('payments')[0].flush(detail('payments'));
      topicGets('orders')[0].flush(detail('orders'));
      http.match((r) => r.url === COPIES_API).forEach((r) => r.flush([]));
      await settle();
      expect(store.detail()?.name).toBe('payments');
    });
  });

  describe('consumer groups', () => {
    it('asks once when the tab is first shown, and again after a full load while it shows', async () => {
      await open();
      watch().flush([]);
      store.showTab('consumers');
      expect(store.consumersLoading()).toBe(true);
      groupGets()[0].flush({ groups: [], truncated: false });
      await settle();
      store.showTab('partitions');
      store.showTab('consumers');
      expect(groupGets()).toHaveLength(0);

      void store.reload();
      expect(store.consumers()).toBeNull();
      expect(groupGets()).toHaveLength(1);
      topicGets()[0].flush(detail('orders'));
      await settle();
    });

    it('leaves them unset after a failure, so the next click on the tab asks again', async () => {
      await open();
      watch().flush([]);
      store.showTab('consumers');
      groupGets()[0].flush({ message: 'x' }, serverError);
      await settle();
      expect([store.consumers(), store.consumersLoading()]).toEqual([null, false]);
      store.showTab('consumers');
      groupGets()[0].flush({ groups: [], truncated: true });
      await settle();
      expect(store.consumers()).toEqual({ groups: [], truncated: true });
    });
  });

  describe('writes', () => {
    it('renames the topic shown and answers the name the agent gave, or null when it refused', async () => {
      await open();
      watch().flush([]);
      let renamed = store.rename('orders.v2');
      const req = http.expectOne({ method: 'POST', url: `${TOPICS_API}/orders/rename` });
      expect(req.request.body).toEqual({ newName: 'orders.v2' });
      req.flush({ name: 'orders.v2', internal: false, partitionCount: 1, replicationFactor: 1 });
      expect(await renamed).toBe('orders.v2');

      renamed = store.rename('taken');
      http.expectOne(`${TOPICS_API}/orders/rename`).flush({ message: 'exists' }, { status: 409, statusText: 'Conflict' });
      expect(await renamed).toBeNull();
    });

    it('deletes the topic shown, and says whether the agent did', async () => {
      await open();
      watch().flush([]);
      let deleted = store.delete();
      http.expectOne({ method: 'DELETE', url: `${TOPICS_API}/orders` }).flush(null);
      expect(await deleted).toBe(true);

      deleted = store.delete();
      http.expectOne({ method: 'DELETE', url: `${TOPICS_API}/orders` }).flush({ message: 'no' }, { status: 403, statusText: 'Forbidden' });
      expect(await deleted).toBe(false);
    });
  });

  describe('copy watch', () => {
    it('polls a running copy 1000 ms after each answer, never two at once, and refreshes quietly when it ends', async () => {
      await open();
      watch().flush([copy('RUNNING', { copied: 2, progress: 0.2 }), copy('COMPLETED', { id: 'older' })]);
      await settle();
      expect(store.copy()?.copied).toBe(2);

      await vi.advanceTimersByTimeAsync(999);
      expect(copyPolls()).toHaveLength(0);
      await vi.advanceTimersByTimeAsync(1);
      const first = copyPolls();
      expect(first).toHaveLength(1);
      // No answer yet: nothing else is asked for, however long it takes.
      await vi.advanceTimersByTimeAsync(5000);
      expect(copyPolls()).toHaveLength(0);
      first[0].flush(copy('RUNNING', { copied: 6, progress: 0.6 }));
      await settle();
      expect(store.copy()?.progress).toBe(0.6);

      await vi.advanceTimersByTimeAsync(1000);
      copyPolls()[0].flush(copy('COMPLETED', { copied: 10, progress: 1, finishedAt: minutesAgo(0) }));
      await settle();
      expect(store.copy()?.state).toBe('COMPLETED');
      const quiet = topicGets();
      expect(quiet).toHaveLength(1);
      quiet[0].flush(detail('orders', [partition(0, 15)]));
      await settle();
      expect([store.detail()?.totalMessages, store.loading()]).toEqual([15, false]);

      await vi.advanceTimersByTimeAsync(10_000);
      expect(copyPolls()).toHaveLength(0);
    });

    it.each([
      ['finished 4 minutes ago', true, copy('COMPLETED', { finishedAt: minutesAgo(4) })],
      ['cancelled 4 minutes ago', true, copy('CANCELLED', { finishedAt: minutesAgo(4) })],
      ['failed just under 5 minutes ago', true, copy('FAILED', { finishedAt: new Date(NOW - 299_999).toISOString() })],
      ['finished exactly 5 minutes ago', false, copy('COMPLETED', { finishedAt: minutesAgo(5) })],
      ['finished 6 minutes ago', false, copy('COMPLETED', { finishedAt: minutesAgo(6) })],
      ['stopped without a finishing time', false, copy('CANCELLED')],
      ['stopped at an unreadable time', false, copy('FAILED', { finishedAt: 'yesterday' })],
    ])('a copy that %s is shown: %s, and never polled', async (_case, shown, found) => {
      await open();
      watch().flush([found]);
      await settle();
      expect(store.copy()).toEqual(shown ? found : null);
      await vi.advanceTimersByTimeAsync(3000);
      expect(copyPolls()).toHaveLength(0);
    });

    it('shows no banner when nothing was copied into the topic or the watch fails', async () => {
      await open();
      watch().flush([]);
      await settle();
      expect(store.copy()).toBeNull();
      void store.watchCopies(CLUSTER, 'orders');
      watch().flush({ message: 'x' }, serverError);
      await settle();
      expect(store.copy()).toBeNull();
    });

    it('drops the pending poll of the topic it left and watches the new one', async () => {
      await open('orders');
      watch('orders').flush([copy('RUNNING')]);
      await settle();
      await vi.advanceTimersByTimeAsync(1000);
      const stale = copyPolls();
      expect(stale).toHaveLength(1);

      await open('payments');
      expect(store.copy()).toBeNull();
      stale[0].flush(copy('COMPLETED', { finishedAt: minutesAgo(0) }));
      await settle();
      expect(store.copy()).toBeNull();
      // The stale answer started nothing: no quiet refresh, no further poll.
      expect(topicGets('orders')).toHaveLength(0);
      await vi.advanceTimersByTimeAsync(3000);
      expect(copyPolls()).toHaveLength(0);

      watch('payments').flush([]);
      await settle();
      expect(store.copy()).toBeNull();
    });

    it('drops a watch answer that arrives after a newer watch began', async () => {
      await open('orders');
      const first = watch('orders');
      await open('payments');
      const second = watch('payments');
      first.flush([copy('RUNNING')]);
      second.flush([]);
      await settle();
      expect(store.copy()).toBeNull();
      await vi.advanceTimersByTimeAsync(3000);
      expect(copyPolls()).toHaveLength(0);
    });

    it('removes the banner and stops when a poll fails', async () => {
      await open();
      watch().flush([copy('RUNNING')]);
      await settle();
      await vi.advanceTimersByTimeAsync(1000);
      copyPolls()[0].flush({ message: 'gone' }, notFound);
      await settle();
      expect(store.copy()).toBeNull();
      await vi.advanceTimersByTimeAsync(3000);
      expect(copyPolls()).toHaveLength(0);
    });

    it('cancels a running copy, and the poll already scheduled then ends it with a quiet refresh', async () => {
      await open();
      watch().flush([copy('RUNNING', { copied: 3 })]);
      await settle();
      void store.cancelCopy();
      const cancel = http.expectOne({ method: 'DELETE', url: `${COPIES_API}/copy-1` });
      cancel.flush(copy('CANCELLED', { copied: 4, finishedAt: minutesAgo(0) }));
      await settle();
      expect(store.copy()?.state).toBe('CANCELLED');

      await vi.advanceTimersByTimeAsync(1000);
      copyPolls()[0].flush(copy('CANCELLED', { copied: 4, finishedAt: minutesAgo(0) }));
      await settle();
      topicGets()[0].flush(detail('orders'));
      await settle();
      void store.cancelCopy();
      http.expectNone({ method: 'DELETE', url: `${COPIES_API}/copy-1` });
      store.dismissCopy();
      expect(store.copy()).toBeNull();
    });

    it('resumes a copy that ended early and follows it again', async () => {
      await open();
      const stopped = 'The agent stopped during the copy: 4 of 10 copied.';
      watch().flush([copy('FAILED', { copied: 4, finishedAt: minutesAgo(1), error: stopped, resumable: true })]);
      await settle();
      void store.resumeCopy();
      http.expectOne({ method: 'POST', url: `${COPIES_API}/copy-1/resume` }).flush(copy('RUNNING', { copied: 4 }));
      await settle();
      expect(store.copy()?.state).toBe('RUNNING');
      await vi.advanceTimersByTimeAsync(1000);
      copyPolls()[0].flush(copy('COMPLETED', { copied: 10, finishedAt: minutesAgo(0) }));
      await settle();
      topicGets()[0].flush(detail('orders'));
      await settle();
      expect(store.copy()?.copied).toBe(10);
      // A copy that cannot go on is not sent, and a refused resume leaves the banner as it was.
      void store.resumeCopy();
      http.expectNone({ method: 'POST', url: `${COPIES_API}/copy-1/resume` });
    });

    it('keeps the banner when resuming is refused', async () => {
      await open();
      const failed = copy('CANCELLED', { copied: 4, finishedAt: minutesAgo(1), resumable: true });
      watch().flush([failed]);
      await settle();
      void store.resumeCopy();
      http.expectOne({ method: 'POST', url: `${COPIES_API}/copy-1/resume` }).flush({ message: 'x' }, { status: 409, statusText: 'Conflict' });
      await settle();
      expect(store.copy()).toEqual(failed);
      await vi.advanceTimersByTimeAsync(3000);
      expect(copyPolls()).toHaveLength(0);
    });

    it('keeps the banner and the polling when cancelling fails', async () => {
      await open();
      watch().flush([copy('RUNNING', { copied: 3 })]);
      await settle();
      void store.cancelCopy();
      http.expectOne({ method: 'DELETE', url: `${COPIES_API}/copy-1` }).flush({ message: 'x' }, serverError);
      await settle();
      expect(store.copy()?.state).toBe('RUNNING');
      await vi.advanceTimersByTimeAsync(1000);
      copyPolls()[0].flush(copy('RUNNING', { copied: 5 }));
      await settle();
      expect(store.copy()?.copied).toBe(5);
      await vi.advanceTimersByTimeAsync(1000);
      expect(copyPolls()).toHaveLength(1);
    });

    it('applies nothing and polls no more once the view is gone', async () => {
      await open();
      watch().flush([copy('RUNNING')]);
      await settle();
      await vi.advanceTimersByTimeAsync(1000);
      const pending = copyPolls();
      store.stopWatching();
      pending[0].flush(copy('RUNNING', { copied: 9 }));
      await settle();
      expect(store.copy()?.copied).toBe(0);
      await vi.advanceTimersByTimeAsync(5000);
      expect(copyPolls()).toHaveLength(0);
    });
  });
});
