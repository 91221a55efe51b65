import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { QuotaStore } from './quota.store';

const API = 'http://127.0.0.1:8090/api/v1/clusters';
const settle = () => new Promise((resolve) => setTimeout(resolve));

describe('QuotaStore', () => {
  let http: HttpTestingController;
  let store: InstanceType<typeof QuotaStore>;

  beforeEach(() => {
    TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting(), QuotaStore] });
    http = TestBed.inject(HttpTestingController);
    store = TestBed.inject(QuotaStore);
  });

  afterEach(() => {
    http.verify();
    TestBed.resetTestingModule();
  });

  async function openWith(clusterId: string, quotas: unknown[]): Promise<void> {
    void store.open(clusterId);
    http.expectOne(`${API}/${clusterId}/quotas`).flush(quotas);
    await settle();
  }

  it("drops another cluster's late load, and keeps typed values of the other rows when one is saved", async () => {
    void store.open('prod');
    const prod = http.expectOne(`${API}/prod/quotas`);
    await openWith('test', [{ entity: { user: 'alice' }, values: { producer_byte_rate: 1024 } }, { entity: { clientId: 'etl' }, values: {} }]);
    expect(prod.cancelled).toBe(true);
    expect(store.drafts()[0]['producer_byte_rate']).toBe('1024');

    store.edit(1, 'consumer_byte_rate', '2048');
    store.edit(0, 'producer_byte_rate', '4096');
    const saved = store.alter(0, { producer_byte_rate: 4096 }, []);
    expect(store.saving()).toBe(0);
    const put = http.expectOne(`${API}/test/quotas`);
    expect(put.request.body).toEqual({ entity: { user: 'alice' }, set: { producer_byte_rate: 4096 }, remove: [] });
    put.flush({ entity: { user: 'alice' }, values: { producer_byte_rate: 4096 } });
    await saved;
    expect([store.quotas()[0].values, store.drafts()[1]['consumer_byte_rate'], store.saving()]).toEqual([{ producer_byte_rate: 4096 }, '2048', null]);
  });

  it('a save answered after the view moved to another cluster leaves that cluster alone', async () => {
    await openWith('test', [{ entity: { user: 'alice' }, values: {} }]);
    const saved = store.alter(0, { request_percentage: 50 }, []);
    const put = http.expectOne(`${API}/test/quotas`);
    await openWith('prod', [{ entity: { user: 'carol' }, values: { request_percentage: 10 } }]);
    put.flush({ entity: { user: 'alice' }, values: { request_percentage: 50 } });
    await saved;
    expect(store.quotas()).toEqual([{ entity: { user: 'carol' }, values: { request_percentage: 10 } }]);
  });
});
