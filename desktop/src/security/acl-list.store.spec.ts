import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, TestRequest, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { AclListStore } from './acl-list.store';
import { NO_FILTER } from './security.model';
import { aclBinding } from './testing/acl.fixture';

const API = 'http://127.0.0.1:8090/api/v1/clusters';


describe('AclListStore', () => {
  let http: HttpTestingController;
  let store: InstanceType<typeof AclListStore>;

  beforeEach(() => {
    TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting()] });
    http = TestBed.inject(HttpTestingController);
    store = TestBed.inject(AclListStore);
  });

  afterEach(() => {
    http.verify();
    TestBed.resetTestingModule();
  });

  const next = (): TestRequest => http.expectOne((r) => r.url.startsWith(API));
  const settle = () => new Promise((resolve) => setTimeout(resolve));

  it('sends only the filters given, from the first page again', async () => {
    void store.init('c1');
    next().flush({ content: [aclBinding('a')], totalElements: 120 });
    await settle();
    void store.setPage(2);
    next().flush({ content: [aclBinding('b')], totalElements: 120 });
    await settle();

    void store.setFilters({ ...NO_FILTER, principal: 'User:alice', resourceType: 'TOPIC', resourceName: 'orders', patternType: 'MATCH' });
    const filtered = next();
    expect(filtered.request.urlWithParams).toBe(
      `${API}/c1/acls?principal=User:alice&resourceType=TOPIC&resourceName=orders&patternType=MATCH&page=0&size=50`,
    );
    filtered.flush({ content: [aclBinding('orders')], totalElements: 1 });
    await settle();
    expect([store.items().map((b) => b.resourceName), store.total(), store.page()]).toEqual([['orders'], 1, 0]);
  });

  it('takes a cluster without an authorizer as an empty list that says so, and keeps rows on other failures', async () => {
    void store.init('c1');
    next().flush({ content: [aclBinding('a')], totalElements: 1 });
    await settle();
    void store.reload();
    next().flush({ message: 'Kafka did not answer.', error: 'Timed out' }, { status: 504, statusText: 'Timeout' });
    await settle();
    expect([store.items().length, store.refusal()]).toEqual([1, null]);

    void store.init('plain');
    next().flush(
      { message: 'This cluster has no authorizer, so it has no ACLs.', error: 'no-authorizer' },
      { status: 409, statusText: 'Conflict' },
    );
    await settle();
    expect([store.items(), store.refusal(), store.loaded(), store.loading()]).toEqual([[], 'no-authorizer', true, false]);
  });

  it('deletes a binding by a filter naming every one of its fields, and drops only its row', async () => {
    void store.init('c1');
    next().flush({ content: [aclBinding('a'), aclBinding('b')], totalElements: 2 });
    await settle();
    const done = store.remove(JSON.stringify(aclBinding('a')));
    const del = next();
    expect([del.request.method, del.request.url, del.request.body]).toEqual([
      'POST',
      `${API}/c1/acls/delete`,
      { filters: [aclBinding('a')], dryRun: false },
    ]);
    del.flush({ deleted: [aclBinding('a')], dryRun: false });
    await done;
    expect([store.items(), store.total()]).toEqual([[aclBinding('b')], 1]);
  });

  it('creates the bindings, then loads the list again', async () => {
    void store.init('c1');
    next().flush({ content: [], totalElements: 0 });
    await settle();
    const done = store.create([aclBinding('a')]);
    const post = next();
    expect([post.request.method, post.request.url, post.request.body]).toEqual(['POST', `${API}/c1/acls`, { bindings: [aclBinding('a')] }]);
    post.flush([aclBinding('a')], { status: 201, statusText: 'Created' });
    await settle();
    next().flush({ content: [aclBinding('a')], totalElements: 1 });
    await done;
    expect(store.items()).toEqual([aclBinding('a')]);
  });
});
