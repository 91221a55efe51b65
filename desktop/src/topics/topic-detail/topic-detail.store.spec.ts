import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { CLUSTER, TOPICS_API, detail, partition } from '../testing/topic.fixture';
import { TopicDetailStore } from './topic-detail.store';

const NOW = Date.parse('2026-03-01T12:00:00Z');
const notFound = { status: 404, statusText: 'Not Found' };
const serverError = { status: 500, statusText: 'Server Error' };

describe('TopicDetailStore', () => {
  let http: HttpTestingController;
  let store: InstanceType<typeof TopicDetailStore>;

  // Lets the answers' promises resolve, with no timer moving on.
  const settle = () => vi.advanceTimersByTimeAsync(0);
  const topicGets = (name = 'orders') => http.match({ method: 'GET', url: `${TOPICS_API}/${name}` });
  const groupGets = (name = 'orders') => http.match(`${TOPICS_API}/${name}/consumer-groups`);

  /** Opens the view on a topic and answers its load. */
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
      await settle();
      expect([store.loading(), store.error()]).toEqual([false, text]);
    });

    it('drops the answer for a topic the view has left', async () => {
      store.open(CLUSTER, 'orders');
      store.open(CLUSTER, 'payments');
      // The older load is cancelled, so its answer can never land.
      expect(topicGets('orders')[0].cancelled).toBe(true);
      topicGets('payments')[0].flush(detail('payments'));
      await settle();
      expect(store.detail()?.name).toBe('payments');
    });
  });

  it('refreshes quietly without the spinner, and a full load begun since drops the quiet answer', async () => {
    await open();
    void store.refreshQuietly();
    expect(store.loading()).toBe(false);
    topicGets()[0].flush(detail('orders', [partition(0, 15)]));
    await settle();
    expect([store.detail()?.totalMessages, store.loading()]).toEqual([15, false]);

    void store.refreshQuietly();
    const quiet = topicGets();
    void store.reload();
    expect(quiet[0].cancelled).toBe(true);
    topicGets()[0].flush(detail('orders', [partition(0, 20)]));
    await settle();
    expect(store.detail()?.totalMessages).toBe(20);
  });

  describe('consumer groups', () => {
    it('asks once when the tab is first shown, and again after a full load while it shows', async () => {
      await open();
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
      let deleted = store.delete();
      http.expectOne({ method: 'DELETE', url: `${TOPICS_API}/orders` }).flush(null);
      expect(await deleted).toBe(true);

      deleted = store.delete();
      http.expectOne({ method: 'DELETE', url: `${TOPICS_API}/orders` }).flush({ message: 'no' }, { status: 403, statusText: 'Forbidden' });
      expect(await deleted).toBe(false);
    });
  });
});
