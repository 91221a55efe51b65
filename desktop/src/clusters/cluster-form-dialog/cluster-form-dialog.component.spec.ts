import { DIALOG_DATA, DialogRef } from '@angular/cdk/dialog';
import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { ToastService } from '../../shared/toast/toast.service';
import { cluster } from '../testing/cluster.fixture';
import { ClusterFormData, ClusterFormDialogComponent } from './cluster-form-dialog.component';

const API = 'http://127.0.0.1:8090/api/v1/clusters';

describe('ClusterFormDialogComponent', () => {
  let http: HttpTestingController;
  let close: ReturnType<typeof vi.fn>;

  function open(data: ClusterFormData) {
    close = vi.fn();
    TestBed.configureTestingModule({
      providers: [
        provideHttpClient(),
        provideHttpClientTesting(),
        { provide: DialogRef, useValue: { close } },
        { provide: DIALOG_DATA, useValue: data },
      ],
    });
    http = TestBed.inject(HttpTestingController);
    const fixture = TestBed.createComponent(ClusterFormDialogComponent);
    fixture.detectChanges();
    const root = fixture.nativeElement as HTMLElement;
    const field = (name: string) => root.querySelector(`[formcontrolname=${name}]`) as HTMLInputElement | HTMLSelectElement | null;
    const set = (name: string, value: string) => {
      const el = field(name)!;
      el.value = value;
      el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? 'change' : 'input'));
      fixture.detectChanges();
    };
    const submit = async () => {
      root.querySelector('form')!.dispatchEvent(new Event('submit'));
      await fixture.whenStable();
    };
    return { fixture, root, field, set, submit };
  }

  beforeEach(() => {
    // The request log writes to the developer console.
    vi.spyOn(console, 'info').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });

  afterEach(() => {
    http.verify();
    vi.restoreAllMocks();
    TestBed.resetTestingModule();
  });

  it('sends nothing while the name or servers break a rule', async () => {
    const { set, submit } = open({});
    await submit();
    set('name', 'x'.repeat(151));
    set('bootstrapServers', 'b:9092');
    await submit();
    http.expectNone(API);
  });

  it('adds a cluster, announces it and closes with the saved record', async () => {
    const { set, submit } = open({});
    set('name', ' Prod ');
    set('bootstrapServers', 'b:9092');
    await submit();
    const req = http.expectOne(API);
    expect(req.request.method).toBe('POST');
    expect(req.request.body).toMatchObject({ name: 'Prod', color: '#23408e', securityProtocol: 'PLAINTEXT', saslMechanism: null });
    const saved = cluster('new', 'Prod');
    req.flush(saved);
    await vi.waitFor(() => expect(close).toHaveBeenCalledWith(saved));
    expect(TestBed.inject(ToastService).toasts().map((t) => [t.title, t.detail])).toEqual([['Cluster added', 'Prod']]);
  });

  it.each([
    ['the agent’s message', { message: 'Bootstrap servers must be host:port.' }, 400, 'Bootstrap servers must be host:port.'],
    ['its own sentence without one', 'Bad Gateway', 502, 'Could not save the cluster.'],
  ])('keeps the input and shows %s when a save fails', async (_case, body, status, shown) => {
    const { fixture, root, field, set, submit } = open({});
    set('name', 'Prod');
    set('bootstrapServers', 'nonsense');
    await submit();
    http.expectOne(API).flush(body, { status, statusText: 'Error' });
    await vi.waitFor(() => {
      fixture.detectChanges();
      expect(root.querySelector('.error-box')?.textContent?.trim()).toBe(shown);
    });
    expect(close).not.toHaveBeenCalled();
    expect(field('bootstrapServers')!.value).toBe('nonsense');
    expect((root.querySelector('button[type=submit]') as HTMLButtonElement).disabled).toBe(false);
  });

  it('edits with stored secrets left unchanged and shows the protocol’s sections', async () => {
    const scram = cluster('c1', 'Prod', { securityProtocol: 'SASL_SSL', saslMechanism: 'SCRAM_SHA_256', hasSaslCredentials: true });
    const { root, field, set, submit } = open({ cluster: scram });
    expect(root.querySelector('h2')?.textContent).toBe('Edit cluster');
    expect(field('saslPassword')!.getAttribute('placeholder')).toBe('•••••• (unchanged)');
    expect(field('sslKeystorePassword')).not.toBeNull();
    set('saslMechanism', 'OAUTHBEARER');
    expect(field('saslUsername')).toBeNull();
    expect(field('oauthTokenEndpoint')).not.toBeNull();
    set('saslMechanism', 'SCRAM_SHA_256');
    await submit();
    const req = http.expectOne(`${API}/c1`);
    expect(req.request.method).toBe('PUT');
    expect(req.request.body).toMatchObject({ saslMechanism: 'SCRAM_SHA_256', saslUsername: null, saslPassword: null, oauthClientId: null });
    req.flush(scram);
    await vi.waitFor(() => expect(close).toHaveBeenCalledWith(scram));
  });

  describe('schema registry', () => {
    const testButton = (root: HTMLElement) =>
      [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'Test registry') as HTMLButtonElement | undefined;

    it('tests a saved registry with its stored secrets until a registry field is changed, then as typed', async () => {
      const saved = cluster('c1', 'Prod', {
        schemaRegistryUrl: 'https://sr:8081',
        schemaRegistryAuth: 'BEARER',
        hasSchemaRegistryToken: true,
      });
      const { fixture, root, field, set } = open({ cluster: saved });
      expect(field('schemaRegistryToken')!.getAttribute('placeholder')).toBe('•••••• (unchanged)');
      expect(field('schemaRegistryUsername')).toBeNull();

      testButton(root)!.click();
      const stored = http.expectOne(`${API}/c1/schema-registry/test`);
      expect([stored.request.method, stored.request.body]).toEqual(['POST', {}]);
      stored.flush({ success: false, message: 'The schema registry at https://sr:8081 refused the token (401).', subjectCount: null });
      await vi.waitFor(() => {
        fixture.detectChanges();
        expect(root.querySelector('.result-failed')?.textContent?.trim()).toBe('The schema registry at https://sr:8081 refused the token (401).');
      });

      set('schemaRegistryToken', ' new-token ');
      testButton(root)!.click();
      const typed = http.expectOne(`${API}/schema-registry/test`);
      expect(typed.request.body).toMatchObject({
        schemaRegistryUrl: 'https://sr:8081',
        schemaRegistryAuth: 'BEARER',
        schemaRegistryToken: 'new-token',
        schemaRegistryPassword: null,
      });
      typed.flush({ success: true, message: 'Connected to the schema registry: 4 subjects.', subjectCount: 4 });
      await vi.waitFor(() => {
        fixture.detectChanges();
        expect(root.querySelector('.result-ok')?.textContent?.trim()).toBe('Connected to the schema registry: 4 subjects.');
      });
    });

    it('offers the registry settings only with a URL, and refuses one that is not http or https', async () => {
      const { fixture, root, field, set, submit } = open({});
      expect([field('schemaRegistryAuth'), testButton(root)]).toEqual([null, undefined]);
      set('name', 'Prod');
      set('bootstrapServers', 'b:9092');
      set('schemaRegistryUrl', 'ftp://sr');
      fixture.detectChanges();
      const url = field('schemaRegistryUrl')!;
      expect(root.querySelector(`#${url.getAttribute('aria-describedby')}`)?.textContent?.trim()).toBe('The registry URL starts with http:// or https://.');
      expect(testButton(root)!.disabled).toBe(true);
      await submit();
      http.expectNone(API);

      set('schemaRegistryUrl', 'http://sr:8081');
      set('schemaRegistryAuth', 'BASIC');
      expect(field('schemaRegistryUsername')).not.toBeNull();
      set('schemaRegistryTrust', 'own');
      expect(field('schemaRegistryTruststoreLocation')).not.toBeNull();
      await submit();
      const req = http.expectOne(API);
      expect(req.request.body).toMatchObject({ schemaRegistryUrl: 'http://sr:8081', schemaRegistryAuth: 'BASIC' });
      req.flush(cluster('new', 'Prod'));
    });
  });
});
