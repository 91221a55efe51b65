import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, TestRequest, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { SubjectSummary } from './schema.model';
import { SubjectListStore } from './subject-list.store';

const API = 'http://127.0.0.1:8090/api/v1/clusters';

const row = (subject: string): SubjectSummary => ({ subject, schemaType: null, latestVersion: 1, id: 1, compatibility: 'BACKWARD' });

describe('SubjectListStore', () => {
  let http: HttpTestingController;
  let store: InstanceType<typeof SubjectListStore>;

  beforeEach(() => {
    TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting()] });
    http = TestBed.inject(HttpTestingController);
    store = TestBed.inject(SubjectListStore);
  });

  afterEach(() => {
    http.verify();
    TestBed.resetTestingModule();
  });

  const next = (): TestRequest => http.expectOne((r) => r.url.startsWith(API));
  const settle = () => new Promise((resolve) => setTimeout(resolve));
  async function answer(req: TestRequest, subjects: string[], total = subjects.length) {
    req.flush({ content: subjects.map(row), totalElements: total });
    await settle();
  }

  it('asks the registry pass-through for a page with the search, and starts over for another cluster', async () => {
    void store.init('c1');
    const first = next();
    expect(first.request.urlWithParams).toBe(`${API}/c1/schema-registry/subjects?page=0&size=50`);
    await answer(first, ['orders-value', 'orders-key'], 70);
    void store.setPage(1);
    await answer(next(), ['payments-value'], 70);
    void store.setSearch('pay/eu');
    const searched = next();
    expect(new URL(searched.request.urlWithParams).searchParams.get('search')).toBe('pay/eu');
    expect(searched.request.params.get('page')).toBe('0');
    await answer(searched, ['pay/eu-value']);
    expect([store.items().map((s) => s.subject), store.total()]).toEqual([['pay/eu-value'], 1]);

    void store.init('c2');
    expect([store.items(), store.search(), store.page()]).toEqual([[], '', 0]);
    expect(next().request.urlWithParams).toBe(`${API}/c2/schema-registry/subjects?page=0&size=50`);
  });

  it('drops a deleted subject with its own name kept as one address segment', async () => {
    void store.init('c1');
    await answer(next(), ['a/b', 'c'], 2);
    const removal = store.remove('a/b');
    const req = next();
    expect([req.request.method, req.request.url]).toEqual(['DELETE', `${API}/c1/schema-registry/subjects/a%2Fb`]);
    req.flush([1, 2]);
    await removal;
    expect([store.items().map((s) => s.subject), store.total()]).toEqual([['c'], 1]);
  });
});
