import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, TestRequest, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { TopicListStore } from './topic-list.store';
import { CLUSTER, TOPICS_API, summary } from './testing/topic.fixture';

describe('TopicListStore', () => {
  let http: HttpTestingController;
  let store: InstanceType<typeof TopicListStore>;

  const listRequests = () => http.match((r) => r.method === 'GET' && r.url.endsWith('/topics'));
  const one = (): TestRequest => {
    const requests = listRequests();
    expect(requests).toHaveLength(1);
    return requests[0];
  };
  const query = (req: TestRequest) => req.request.urlWithParams.split('?')[1];
  const page = (names: string[], total = names.length) => ({ content: names.map((n) => summary(n)), totalElements: total });

  beforeEach(() => {
    TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting()] });
    http = TestBed.inject(HttpTestingController);
    store = TestBed.inject(TopicListStore);
  });

  afterEach(() => http.verify());

  it('does nothing before it knows its cluster', async () => {
    await store.reload();
    expect(listRequests()).toHaveLength(0);
  });

  it('loads the first page of 50 and keeps the order received', async () => {
    const done = store.init(CLUSTER);
    expect([store.loading(), store.loaded()]).toEqual([true, false]);
    const req = one();
    expect(req.request.url).toBe(TOPICS_API);
    expect(query(req)).toBe('page=0&size=50&includeInternal=false');
    req.flush(page(['zeta', 'alpha'], 120));
    await done;
    expect(store.items().map((t) => t.name)).toEqual(['zeta', 'alpha']);
    expect([store.total(), store.loading(), store.loaded()]).toEqual([120, false, true]);
  });

  it('sends exactly one request per operation, back on the first page after a search or the switch', async () => {
    let done = store.init(CLUSTER);
    one().flush(page(['a'], 200));
    await done;

    done = store.setPage(3);
    expect(query(one())).toBe('page=3&size=50&includeInternal=false');
    done = store.setSearch('ord');
    expect(query(one())).toBe('page=0&size=50&includeInternal=false&search=ord');
    done = store.setPage(2);
    one();
    done = store.toggleInternal();
    expect(query(one())).toBe('page=0&size=50&includeInternal=true&search=ord');
    done = store.setPage(-4);
    expect(query(one())).toBe('page=0&size=50&includeInternal=true&search=ord');
    done = store.reload();
    one();
    expect([store.page(), store.search(), store.includeInternal()]).toEqual([0, 'ord', true]);
  });

  it('keeps rows, total and page when a load fails, and shows the empty list when the first one does', async () => {
    let done = store.init(CLUSTER);
    one().flush({ message: 'down' }, { status: 500, statusText: 'Error' });
    await done;
    expect([store.items(), store.loading(), store.loaded()]).toEqual([[], false, false]);

    done = store.reload();
    one().flush(page(['a', 'b'], 60));
    await done;
    done = store.setPage(1);
    one().flush({ message: 'down' }, { status: 500, statusText: 'Error' });
    await done;
    expect(store.items().map((t) => t.name)).toEqual(['a', 'b']);
    expect([store.total(), store.page(), store.loading(), store.loaded()]).toEqual([60, 1, false, true]);
  });

  it('keeps page, search and switch for the same cluster and starts afresh for another', async () => {
    let done = store.init(CLUSTER);
    one().flush(page(['a'], 120));
    await done;
    done = store.setSearch('x');
    one().flush(page(['x'], 120));
    await done;
    done = store.toggleInternal();
    one().flush(page(['x'], 120));
    await done;
    done = store.setPage(2);
    one().flush(page(['x'], 120));
    await done;

    done = store.init(CLUSTER);
    expect(query(one())).toBe('page=2&size=50&includeInternal=true&search=x');
    expect(store.items()).toHaveLength(1);

    done = store.init('c-2');
    expect([store.items(), store.total(), store.loaded(), store.clusterId()]).toEqual([[], 0, false, 'c-2']);
    const req = one();
    expect(req.request.url).toContain('/clusters/c-2/topics');
    expect(query(req)).toBe('page=0&size=50&includeInternal=false');
  });

  it('fills the list only from the newest request when an older answer arrives late', async () => {
    let done = store.init(CLUSTER);
    one().flush(page(['a']));
    await done;
    const older = store.setSearch('or');
    const first = one();
    const newer = store.setSearch('orders');
    // The older request is cancelled, so its answer can never land.
    expect(first.cancelled).toBe(true);
    await older;
    const second = one();
    second.flush(page(['orders.v2']));
    await newer;
    expect(store.items().map((t) => t.name)).toEqual(['orders.v2']);
    expect([store.total(), store.loading(), store.search()]).toEqual([1, false, 'orders']);

    // Dropping an older request does not end the newer one's loading state either.
    const stale = store.setPage(1);
    const dropped = one();
    done = store.setPage(0);
    expect(dropped.cancelled).toBe(true);
    await stale;
    expect(store.loading()).toBe(true);
    one().flush(page(['orders.v2']));
    await done;
    expect(store.loading()).toBe(false);
  });

  it('removes a row locally, the total never below 0', async () => {
    const done = store.init(CLUSTER);
    one().flush(page(['a', 'b'], 1));
    await done;
    store.removeLocal('a');
    expect([store.items().map((t) => t.name), store.total()]).toEqual([['b'], 0]);
    store.removeLocal('b');
    expect([store.items(), store.total()]).toEqual([[], 0]);
  });

  it('deletes a topic and drops its row without reloading; a refused delete rejects and leaves the row', async () => {
    let done = store.init(CLUSTER);
    one().flush(page(['a', 'b'], 2));
    await done;

    let deleted = store.remove('a');
    http.expectOne({ method: 'DELETE', url: `${TOPICS_API}/a` }).flush(null);
    await deleted;
    expect([store.items().map((t) => t.name), store.total()]).toEqual([['b'], 1]);

    deleted = store.remove('b');
    http.expectOne({ method: 'DELETE', url: `${TOPICS_API}/b` }).flush({ message: 'no' }, { status: 403, statusText: 'Forbidden' });
    await expect(deleted).rejects.toBeTruthy();
    expect(store.items().map((t) => t.name)).toEqual(['b']);
    expect(listRequests()).toHaveLength(0);
  });

  it('renames a topic and then reloads the page; a refused rename rejects and reloads nothing', async () => {
    const done = store.init(CLUSTER);
    one().flush(page(['a'], 1));
    await done;

    let renamed = store.rename('a', 'b');
    const req = http.expectOne({ method: 'POST', url: `${TOPICS_API}/a/rename` });
    expect(req.request.body).toEqual({ newName: 'b' });
    req.flush(summary('b'));
    await renamed;
    one().flush(page(['b'], 1));

    renamed = store.rename('b', 'c');
    http.expectOne(`${TOPICS_API}/b/rename`).flush({ message: 'exists' }, { status: 409, statusText: 'Conflict' });
    await expect(renamed).rejects.toBeTruthy();
    expect(listRequests()).toHaveLength(0);
  });
});
