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
});
