import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { ScramUserStore } from './scram-user.store';

const API = 'http://127.0.0.1:8090/api/v1/clusters';
const user = (name: string) => ({ user: name, credentials: [{ mechanism: 'SCRAM_SHA_512' as const, iterations: 8192 }] });
const settle = () => new Promise((resolve) => setTimeout(resolve));

describe('ScramUserStore', () => {
  let http: HttpTestingController;
  let store: InstanceType<typeof ScramUserStore>;

  beforeEach(() => {
    TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting(), ScramUserStore] });
    http = TestBed.inject(HttpTestingController);
    store = TestBed.inject(ScramUserStore);
  });

  afterEach(() => {
    http.verify();
    TestBed.resetTestingModule();
  });

  it("never shows another cluster's late answer, and keeps the rows when a load fails", async () => {
    void store.open('prod');
    const prod = http.expectOne(`${API}/prod/scram-users`);
    void store.open('test');
    expect(prod.cancelled).toBe(true);
    http.expectOne(`${API}/test/scram-users`).flush([user('alice')]);
    await settle();
    expect([store.users().map((u) => u.user), store.loaded(), store.loading()]).toEqual([['alice'], true, false]);

    void store.reload();
    http.expectOne(`${API}/test/scram-users`).flush({ message: 'Kafka did not answer.', error: 'Timed out' }, { status: 504, statusText: 'Timeout' });
    await settle();
    expect([store.users().map((u) => u.user), store.loading()]).toEqual([['alice'], false]);
  });

  it('sends a password in the body only, then lists again; a refusal rejects and lists nothing new', async () => {
    void store.open('test');
    http.expectOne(`${API}/test/scram-users`).flush([]);
    await settle();

    const saved = store.save('bob', 'SCRAM_SHA_256', 4096, 's3cret');
    const put = http.expectOne(`${API}/test/scram-users/bob`);
    expect([put.request.method, put.request.body]).toEqual(['PUT', { mechanism: 'SCRAM_SHA_256', iterations: 4096, password: 's3cret' }]);
    put.flush(user('bob'));
    await settle();
    http.expectOne(`${API}/test/scram-users`).flush([user('bob')]);
    await saved;
    expect(store.users().map((u) => u.user)).toEqual(['bob']);

    const removed = store.remove('bob');
    http.expectOne((r) => r.method === 'DELETE' && r.url === `${API}/test/scram-users/bob`)
      .flush({ message: '“Prod” is read-only in Nerio.', error: 'Read-only' }, { status: 403, statusText: 'Forbidden' });
    await expect(removed).rejects.toBeTruthy();
    expect(store.users().map((u) => u.user)).toEqual(['bob']);
  });
});
