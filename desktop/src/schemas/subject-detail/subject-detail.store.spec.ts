import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { SchemaVersion } from '../schema.model';
import { SubjectDetailStore } from './subject-detail.store';

const SR = 'http://127.0.0.1:8090/api/v1/clusters/c1/schema-registry';

const version = (v: number): SchemaVersion => ({
  subject: 'orders-value',
  version: v,
  id: 10 + v,
  schemaType: null,
  schema: `{"type":"record","name":"Order","fields":[],"doc":"v${v}"}`,
  references: [],
});

describe('SubjectDetailStore', () => {
  let http: HttpTestingController;
  let store: InstanceType<typeof SubjectDetailStore>;

  beforeEach(() => {
    TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting(), SubjectDetailStore] });
    http = TestBed.inject(HttpTestingController);
    store = TestBed.inject(SubjectDetailStore);
  });

  afterEach(() => http.verify());

  const settle = () => new Promise((resolve) => setTimeout(resolve));

  /** Answers one load of the subject: its versions, the latest, and its own level or, without one, the global. */
  async function answerLoad(versions: number[], own: string | null, global = 'BACKWARD') {
    http.expectOne(`${SR}/subjects/orders-value/versions`).flush(versions);
    http.expectOne(`${SR}/subjects/orders-value/versions/latest`).flush(version(Math.max(...versions)));
    const config = http.expectOne(`${SR}/config/orders-value`);
    if (own) {
      config.flush({ compatibility: own });
    } else {
      config.flush({ message: 'Subject has no compatibility level.', error: 'not found' }, { status: 404, statusText: 'Not Found' });
      await settle();
      http.expectOne(`${SR}/config`).flush({ compatibility: global });
    }
    await settle();
  }

  it('opens on the latest version with the versions in order and the global level when the subject has none', async () => {
    void store.open('c1', 'orders-value');
    await answerLoad([3, 1, 2], null, 'FULL');
    expect([store.versions(), store.shown()?.version, store.compatibility(), store.ownCompatibility()]).toEqual([[1, 2, 3], 3, 'FULL', false]);

    void store.compare(1);
    http.expectOne(`${SR}/subjects/orders-value/versions/1`).flush(version(1));
    await settle();
    expect([store.shown()?.version, store.compared()?.version]).toEqual([3, 1]);

    void store.show(2);
    http.expectOne(`${SR}/subjects/orders-value/versions/2`).flush(version(2));
    await settle();
    expect([store.shown()?.version, store.compared()]).toEqual([2, null]);
  });

  it('registers a version and shows it; a refusal rejects and leaves the subject as it was', async () => {
    void store.open('c1', 'orders-value');
    await answerLoad([1], 'BACKWARD');
    const body = { schema: '{"type":"string"}', schemaType: 'AVRO' as const, references: [] };

    const refused = store.register(body);
    http
      .expectOne({ method: 'POST', url: `${SR}/subjects/orders-value/versions` })
      .flush({ message: 'The schema registry refused: Schema being registered is incompatible with an earlier schema.', error: 'conflict' }, { status: 409, statusText: 'Conflict' });
    await expect(refused).rejects.toBeTruthy();
    expect([store.versions(), store.shown()?.version]).toEqual([[1], 1]);

    const registered = store.register(body);
    const req = http.expectOne({ method: 'POST', url: `${SR}/subjects/orders-value/versions` });
    expect(req.request.body).toEqual(body);
    req.flush({ id: 12, version: 2 });
    await settle();
    await answerLoad([1, 2], 'BACKWARD');
    expect(await registered).toEqual({ id: 12, version: 2 });
    expect([store.versions(), store.shown()?.version]).toEqual([[1, 2], 2]);
  });

  it('sets its own level, and tells when deleting the last version leaves no subject', async () => {
    void store.open('c1', 'orders-value');
    await answerLoad([1, 2], null);
    const level = store.setCompatibility('NONE');
    const put = http.expectOne({ method: 'PUT', url: `${SR}/config/orders-value` });
    expect(put.request.body).toEqual({ compatibility: 'NONE' });
    put.flush({ compatibility: 'NONE' });
    await level;
    expect([store.compatibility(), store.ownCompatibility()]).toEqual(['NONE', true]);

    const first = store.deleteVersion(2);
    http.expectOne({ method: 'DELETE', url: `${SR}/subjects/orders-value/versions/2` }).flush(2);
    await settle();
    await answerLoad([1], 'NONE');
    expect(await first).toBe(true);

    const last = store.deleteVersion(1);
    http.expectOne({ method: 'DELETE', url: `${SR}/subjects/orders-value/versions/1` }).flush(1);
    expect(await last).toBe(false);
    expect([store.versions(), store.shown()]).toEqual([[], null]);
  });
});
