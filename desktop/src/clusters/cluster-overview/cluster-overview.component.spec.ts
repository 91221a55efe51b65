import { Dialog } from '@angular/cdk/dialog';
import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { Subject } from 'rxjs';
import { ToastService } from '../../shared/toast/toast.service';
import { Cluster, ClusterOverview } from '../cluster.model';
import { cluster } from '../testing/cluster.fixture';
import { ClusterOverviewComponent } from './cluster-overview.component';
import { health, partition } from '../../brokers/testing/health.fixture';

const healthy = health();

const API = 'http://127.0.0.1:8090/api/v1/clusters';

const live = (over: Partial<ClusterOverview> = {}): ClusterOverview => ({
  kafkaClusterId: 'kc-1',
  controllerId: 1,
  brokerCount: 2,
  brokers: [
    { id: 1, host: 'b1', port: 9092, rack: 'r1', controller: true },
    { id: 2, host: 'b2', port: 9093, rack: '', controller: false },
  ],
  controllers: [{ id: 1, host: 'c1', port: 9094, leader: true }],
  configs: [
    { name: 'log.retention.ms', value: '604800000', readOnly: false, sensitive: false, isDefault: true },
    { name: 'log.segment.bytes', value: '1073741824', readOnly: true, sensitive: false, isDefault: false },
    { name: 'ssl.key.password', value: 'hunter2', readOnly: true, sensitive: true, isDefault: false },
    { name: 'num.io.threads', value: 'segment', readOnly: false, sensitive: false, isDefault: true },
  ],
  ...over,
});

describe('ClusterOverviewComponent', () => {
  let http: HttpTestingController;
  let dialogClosed: Subject<Cluster | undefined>;
  let dialogOpen: ReturnType<typeof vi.fn>;

  beforeEach(() => {
    vi.spyOn(console, 'info').mockImplementation(() => {});
    dialogClosed = new Subject();
    dialogOpen = vi.fn(() => ({ closed: dialogClosed }));
    TestBed.configureTestingModule({
      providers: [provideHttpClient(), provideHttpClientTesting(), provideRouter([]), { provide: Dialog, useValue: { open: dialogOpen } }],
    });
    http = TestBed.inject(HttpTestingController);
  });

  afterEach(() => {
    // The health card's reads are answered by the tests about it; elsewhere they are left unanswered.
    http.match((req) => req.url.endsWith('/health')).filter((req) => !req.cancelled).forEach((req) => req.flush(healthy));
    http.verify();
    vi.restoreAllMocks();
  });

  /** Opens the view for cluster c1 and answers its two requests. */
  async function render(saved: Cluster | null, overview: ClusterOverview | { status: number; body: object | string }) {
    const fixture = TestBed.createComponent(ClusterOverviewComponent);
    fixture.componentRef.setInput('clusterId', 'c1');
    fixture.detectChanges();
    const root = fixture.nativeElement as HTMLElement;
    // Collapses the template's line breaks and indents only; the date keeps its narrow no-break space.
    const text = (selector: string) => [...root.querySelectorAll(selector)].map((el) => el.textContent!.replace(/[ \n]+/g, ' ').trim());
    const settle = async () => {
      await fixture.whenStable();
      fixture.detectChanges();
    };
    expect(text('.loading-line')).toEqual(['Loading cluster…']);
    const get = http.expectOne(`${API}/c1`);
    if (saved) {
      get.flush(saved);
    } else {
      get.flush({ message: 'Cluster not found.' }, { status: 404, statusText: 'Not Found' });
    }
    answerOverview(overview);
    await settle();
    const click = async (selector: string, label: string) => {
      const target = [...root.querySelectorAll<HTMLElement>(selector)].find((el) => el.textContent!.trim() === label || el.title === label);
      target!.click();
      await settle();
    };
    return { fixture, root, text, settle, click };
  }

  function answerOverview(overview: ClusterOverview | { status: number; body: object | string }) {
    const req = http.expectOne(`${API}/c1/overview`);
    if ('status' in overview) {
      req.flush(overview.body, { status: overview.status, statusText: 'Error' });
    } else {
      req.flush(overview);
    }
  }

  it('shows nothing below the header when the saved connection cannot be fetched', async () => {
    const { root, text } = await render(null, live());
    expect(text('.loading-line')).toEqual([]);
    expect(root.querySelector('h1')).toBeNull();
    expect(root.querySelector('.tabs')).toBeNull();
  });

  it.each<[string, Partial<Cluster>, string[], string[]]>([
    ['a PLAINTEXT cluster without secrets', {}, ['Bootstrap servers', 'Security protocol', 'Cluster added on'], []],
    [
      'a SASL_SSL cluster with every secret stored',
      {
        securityProtocol: 'SASL_SSL',
        saslMechanism: 'SCRAM_SHA_256',
        oauthTokenEndpoint: 'https://idp/token',
        sslTruststoreLocation: '/trust.p12',
        sslKeystoreLocation: '/key.jks',
        createdBy: 'alice',
        hasSaslCredentials: true,
        hasOauthCredentials: true,
        hasSslKeystore: true,
        hasSslTruststorePassword: true,
        hasSslKeyPassword: true,
      },
      ['Bootstrap servers', 'Security protocol', 'SASL mechanism', 'OAuth token endpoint', 'SSL truststore', 'SSL keystore', 'Cluster added on'],
      ['SASL credentials set', 'OAuth credentials set', 'SSL keystore set', 'Truststore password set', 'SSL key password set'],
    ],
    ['a cluster with only a key password', { securityProtocol: 'SSL', hasSslKeyPassword: true }, ['Bootstrap servers', 'Security protocol', 'Cluster added on'], ['SSL key password set']],
  ])('shows the connection of %s', async (_case, over, labels, badges) => {
    const { root, text } = await render(cluster('c1', 'Prod', over), live());
    expect(text('.facts dt')).toEqual(labels);
    expect(text('.flags .badge')).toEqual(badges);
    expect(root.querySelector('.flags') !== null).toBe(badges.length > 0);
    const added = text('.facts dd').at(-1)!;
    expect(added).toMatch(/^\w{3} \d{1,2}, \d{4}, \d{1,2}:\d{2}:\d{2}\u202f(AM|PM)( by alice)?$/);
    expect(added.endsWith(' by alice')).toBe(over.createdBy !== undefined);
  });

  it.each<[string, ClusterOverview['controllers'], string[][], boolean]>([
    ['published controllers', [{ id: 1, host: 'c1', port: 9094, leader: true }], [['1', 'c1', '9094', 'active']], false],
    [
      'a dynamically bootstrapped quorum',
      [
        { id: 1, host: null, port: null, leader: true },
        { id: 2, host: null, port: null, leader: false },
      ],
      [
        ['1', '—', '—', 'active'],
        ['2', '—', '—', ''],
      ],
      true,
    ],
    ['no controllers', [], [], false],
  ])('shows the brokers and %s', async (_case, controllers, rows, note) => {
    const { root, text } = await render(cluster('c1', 'Prod'), live({ controllers, controllerId: null }));
    expect(text('.summary > span')).toEqual(['Cluster id kc-1', 'Controller —', 'Brokers 2']);
    const cells = (table: string) =>
      [...root.querySelectorAll(`table[aria-label=${table}] tbody tr`)].map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent!.trim()));
    expect(cells('Brokers')).toEqual([
      ['1', 'b1', '9092', 'r1', 'controller'],
      ['2', 'b2', '9093', '—', ''],
    ]);
    expect(cells('Controllers')).toEqual(rows);
    expect(text('h3')).toEqual(controllers.length ? ['Controllers'] : []);
    expect(text('.note')).toEqual(note ? ["This cluster bootstraps its quorum dynamically, so it doesn't publish controller addresses."] : []);
  });

  it('filters the configuration by key, never shows a sensitive value, and keeps the filter across tabs', async () => {
    const { root, settle, click } = await render(cluster('c1', 'Prod'), live());
    await click('[role=tab]', 'Configuration');
    const rows = () =>
      [...root.querySelectorAll('table[aria-label=Configuration] tbody tr')].map((tr) =>
        [...tr.querySelectorAll('td')].map((td) => td.textContent!.replace(/\s+/g, ' ').trim()),
      );
    expect(rows()).toEqual([
      ['log.retention.ms', '604800000', 'default'],
      ['log.segment.bytes ro', '1073741824', 'overridden'],
      ['ssl.key.password ro', '••••••', 'overridden'],
      ['num.io.threads', 'segment', 'default'],
    ]);
    expect(root.textContent).not.toContain('hunter2');

    const filter = root.querySelector('input[type=search]') as HTMLInputElement;
    const type = async (value: string) => {
      filter.value = value;
      filter.dispatchEvent(new Event('input'));
      await settle();
    };
    // Keys only: the value "segment" of num.io.threads does not match.
    await type('  SEGMENT ');
    expect(rows().map((r) => r[0])).toEqual(['log.segment.bytes ro']);
    await type('password');
    expect(rows()).toEqual([['ssl.key.password ro', '••••••', 'overridden']]);

    await click('[role=tab]', 'Overview');
    expect(root.querySelector('table[aria-label=Configuration]')).toBeNull();
    await click('[role=tab]', 'Configuration');
    expect((root.querySelector('input[type=search]') as HTMLInputElement).value).toBe('password');
    expect(rows().length).toBe(1);
    const input = root.querySelector('input[type=search]') as HTMLInputElement;
    input.value = '';
    input.dispatchEvent(new Event('input'));
    await settle();
    expect(rows().map((r) => r[0].replace(/ ro$/, ''))).toEqual(['log.retention.ms', 'log.segment.bytes', 'ssl.key.password', 'num.io.threads']);
  });

  it.each([
    ['the agent’s message', { message: 'Broker 1 refused the connection.' }, 'Broker 1 refused the connection.'],
    ['its own sentence without one', 'gateway down', 'Could not reach the cluster.'],
  ])('says the cluster is unreachable with %s, on both tabs', async (_case, body, shown) => {
    const { text, click } = await render(cluster('c1', 'Prod'), { status: 502, body });
    expect([text('.error-box .error-title'), text('.error-box .error-text')]).toEqual([['Cluster unreachable'], [shown]]);
    await click('[role=tab]', 'Configuration');
    expect(text('.danger-text')).toEqual([shown]);
  });

  it('refreshes the brokers after a successful test, and leaves them after a failed one', async () => {
    const { root, text, settle, click } = await render(cluster('c1', 'Prod'), live());
    const toasts = TestBed.inject(ToastService);

    await click('.actions button', 'Test');
    expect((root.querySelector('.actions button') as HTMLButtonElement).disabled).toBe(true);
    http.expectOne(`${API}/c1/test-connection`).flush({ success: false, message: 'Timed out.', kafkaClusterId: null, brokerCount: 0, durationMs: 8000 });
    await settle();
    http.expectNone(`${API}/c1/overview`);
    expect(root.querySelectorAll('table[aria-label=Brokers] tbody tr').length).toBe(2);
    expect(toasts.toasts().map((t) => [t.kind, t.title, t.detail])).toEqual([['error', 'Connection failed', 'Timed out.']]);

    await click('.actions button', 'Test');
    http.expectOne(`${API}/c1/test-connection`).flush({ success: true, message: 'ok', kafkaClusterId: 'kc-1', brokerCount: 3, durationMs: 1234 });
    await settle();
    expect(toasts.toasts().at(-1)).toMatchObject({ kind: 'success', title: 'Connected', detail: '3 brokers · 1,234ms' });
    expect(text('.loading-line')).toEqual(['Contacting brokers…']);
    answerOverview(live({ brokerCount: 1, brokers: [{ id: 7, host: 'b7', port: 1, rack: null, controller: false }] }));
    await settle();
    expect(text('table[aria-label=Brokers] tbody td')).toEqual(['7', 'b7', '1', '—', '']);
    expect((root.querySelector('.actions button') as HTMLButtonElement).disabled).toBe(false);
  });

  it('takes the saved record from the edit dialog without refetching it, then refreshes the live state', async () => {
    const saved = cluster('c1', 'Prod');
    const { text, settle, click } = await render(saved, live());
    await click('.actions button', 'Edit');
    expect(dialogOpen).toHaveBeenCalledWith(expect.anything(), expect.objectContaining({ data: { cluster: saved }, backdropClass: 'nerio-dialog-backdrop' }));

    dialogClosed.next(cluster('c1', 'Prod EU', { description: 'Frankfurt' }));
    await settle();
    http.expectNone(`${API}/c1`);
    expect(text('h1')).toEqual(['Prod EU']);
    expect(text('.description')).toEqual(['Frankfurt']);
    answerOverview(live());
    await settle();
  });

  it('drops the answers for a cluster the view has left', async () => {
    const fixture = TestBed.createComponent(ClusterOverviewComponent);
    fixture.componentRef.setInput('clusterId', 'c1');
    fixture.detectChanges();
    const stale = [http.expectOne(`${API}/c1`), http.expectOne(`${API}/c1/overview`)];
    fixture.componentRef.setInput('clusterId', 'c2');
    fixture.detectChanges();
    expect(stale.map((req) => req.cancelled)).toEqual([true, true]);
    http.expectOne(`${API}/c2`).flush(cluster('c2', 'Staging'));
    http.expectOne(`${API}/c2/overview`).flush(live({ kafkaClusterId: 'kc-2' }));
    await fixture.whenStable();
    fixture.detectChanges();
    const root = fixture.nativeElement as HTMLElement;
    expect(root.querySelector('h1')!.textContent!.trim()).toBe('Staging');
    expect(root.querySelector('.summary')!.textContent).toContain('kc-2');
  });

  it('shows the counts of partitions at risk on the health card, linking to the health page', async () => {
    const { root, text, settle } = await render(cluster('c1', 'Prod'), live());
    expect(text('.health-counts')).toEqual([]);
    http.expectOne(`${API}/c1/health`).flush(health({ offline: [partition('orders', 0, -1, [3], [])],
      underReplicated: [partition('orders', 1, 1, [1, 3], [1]), partition('audit', 0, 2, [2, 3], [2])] }));
    await settle();
    expect(text('.health-counts > span')).toEqual(['Offline 1', 'Under min ISR 0', 'Under-replicated 2', 'Not preferred leader 0']);
    expect(text('.health-counts .danger-text')).toEqual(['Offline 1', 'Under-replicated 2']);
    expect(root.querySelector('a[href="/clusters/c1/health"]')?.textContent?.trim()).toBe('Open health');
  });
});
