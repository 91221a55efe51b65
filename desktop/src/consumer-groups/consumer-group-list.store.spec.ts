import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, TestRequest, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { ConsumerGroupListStore } from './consumer-group-list.store';
import { summary } from './testing/group.fixture';

const API = 'http://127.0.0.1:8090/api/v1/clusters';

describe('ConsumerGroupListStore', () => {
  let http: HttpTestingController;
  let store: InstanceType<typeof ConsumerGroupListStore>;

  beforeEach(() => {
    TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting()] });
    http = TestBed.inject(HttpTestingController);
    store = TestBed.inject(ConsumerGroupListStore);
  });

  afterEach(() => {
    http.verify();
    TestBed.resetTestingModule();
  });

  const next = (): TestRequest => http.expectOne((r) => r.url.startsWith(API));
  const settle = () => new Promise((resolve) => setTimeout(resolve));
  async function answer(req: TestRequest, ids: string[], total = ids.length): Promise<void> {
    req.flush({ content: ids.map((id) => summary(id)), totalElements: total });
    await settle();
  }

  it('keeps page and search for the same cluster, and starts over for another', async () => {
    void store.init('c1');
    await answer(next(), ['a', 'b'], 120);
    void store.setSearch('pay');
    await answer(next(), ['pay-1'], 60);
    void store.setPage(1);
    await answer(next(), ['pay-2'], 60);

    void store.init('c1');
    const again = next();
    expect(again.request.urlWithParams).toBe(`${API}/c1/consumer-groups?page=1&size=50&search=pay`);
    expect(store.items().map((g) => g.groupId)).toEqual(['pay-2']); // the old rows stay while it loads
    await answer(again, ['pay-2'], 60);

    void store.init('c2');
    expect([store.items(), store.total(), store.page(), store.search(), store.loaded()]).toEqual([[], 0, 0, '', false]);
    expect(next().request.urlWithParams).toBe(`${API}/c2/consumer-groups?page=0&size=50`);
  });

  it('shows only the newest answer when requests overlap', async () => {
    void store.init('c1');
    const first = next();
    void store.setSearch('x');
    expect(first.cancelled).toBe(true);
    await answer(next(), ['x-1']);
    expect(store.items().map((g) => g.groupId)).toEqual(['x-1']);
  });

  it('keeps the previous rows when a request fails', async () => {
    void store.init('c1');
    await answer(next(), ['a']);
    void store.reload();
    next().flush({ message: 'down' }, { status: 503, statusText: 'x' });
    await settle();
    expect([store.items().length, store.loading(), store.loaded()]).toEqual([1, false, true]);
  });

  it('deletes a group and drops its row without reloading; a refused delete keeps it', async () => {
    void store.init('c1');
    await answer(next(), ['a', 'b'], 2);
    const refused = store.remove('a');
    http.expectOne(`${API}/c1/consumer-groups/a`).flush({ message: 'has members' }, { status: 409, statusText: 'x' });
    await expect(refused).rejects.toBeTruthy();
    expect(store.total()).toBe(2);

    const deleted = store.remove('a');
    http.expectOne(`${API}/c1/consumer-groups/a`).flush(null, { status: 204, statusText: 'x' });
    await deleted;
    expect([store.items().map((g) => g.groupId), store.total()]).toEqual([['b'], 1]);
    store.removeLocal('b');
    store.removeLocal('b');
    expect(store.total()).toBe(0);
  });

  it('never asks for a page below 0', async () => {
    void store.init('c1');
    await answer(next(), []);
    void store.setPage(-3);
    expect(next().request.params.get('page')).toBe('0');
  });
});
