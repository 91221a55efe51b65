import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, TestRequest, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { ConfirmService } from '../../shared/confirm/confirm.service';
import { ToastService } from '../../shared/toast/toast.service';
import { ClusterStore } from '../cluster.store';
import { cluster } from '../testing/cluster.fixture';
import { ClusterListComponent } from './cluster-list.component';

const API = 'http://127.0.0.1:8090/api/v1/clusters';

describe('ClusterListComponent', () => {
  let http: HttpTestingController;
  let confirm: ReturnType<typeof vi.fn>;
  let navigate: ReturnType<typeof vi.spyOn>;

  beforeEach(() => {
    vi.useFakeTimers();
    confirm = vi.fn();
    TestBed.configureTestingModule({
      providers: [provideHttpClient(), provideHttpClientTesting(), provideRouter([]), { provide: ConfirmService, useValue: { confirm } }],
    });
    http = TestBed.inject(HttpTestingController);
    navigate = vi.spyOn(TestBed.inject(Router), 'navigate').mockResolvedValue(true);
  });

  afterEach(() => {
    http.verify();
    vi.useRealTimers();
  });

  async function render() {
    const fixture = TestBed.createComponent(ClusterListComponent);
    fixture.detectChanges();
    http.expectOne((r) => r.url === API).flush({ content: [cluster('a', 'Alpha'), cluster('b', 'Beta')], totalElements: 2 });
    await vi.advanceTimersByTimeAsync(0);
    fixture.detectChanges();
    const input = fixture.nativeElement.querySelector('input[type=search]') as HTMLInputElement;
    const type = (text: string) => {
      input.value = text;
      input.dispatchEvent(new Event('input'));
    };
    return { fixture, type };
  }

  const listRequests = () => http.match((r) => r.url === API);

  it('asks the agent once when it opens while the list is already being loaded', async () => {
    void TestBed.inject(ClusterStore).load();
    const fixture = TestBed.createComponent(ClusterListComponent);
    fixture.detectChanges();
    http.expectOne((r) => r.url === API).flush({ content: [cluster('a', 'Alpha')], totalElements: 1 });
    await vi.advanceTimersByTimeAsync(0);
    fixture.detectChanges();
    expect(fixture.nativeElement.querySelectorAll('[aria-label="Clusters"] li').length).toBe(1);
  });

  it('searches 250 ms after the last change, only when the text changed, and sends it trimmed', async () => {
    const { type } = await render();
    type('pro');
    await vi.advanceTimersByTimeAsync(249);
    expect(listRequests()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    const [first] = listRequests();
    expect(first.request.params.get('search')).toBe('pro');
    first.flush({ content: [], totalElements: 0 });

    // Typing further and back to the same text within 250 ms sends nothing.
    type('prod');
    await vi.advanceTimersByTimeAsync(100);
    type('pro');
    await vi.advanceTimersByTimeAsync(300);
    expect(listRequests()).toEqual([]);

    type('  ');
    await vi.advanceTimersByTimeAsync(250);
    const [cleared] = listRequests();
    expect(cleared.request.params.has('search')).toBe(false);
    cleared.flush({ content: [], totalElements: 0 });
  });

  it('moves the test spinner to the newest card and clears it when the first answer arrives', async () => {
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const { fixture } = await render();
    const cards = () => [...fixture.nativeElement.querySelectorAll('.cluster-card')] as HTMLElement[];
    const spinning = () => cards().map((card) => card.querySelector('[aria-label="Test connection"] app-spinner') !== null);
    const testButton = (i: number) => cards()[i].querySelector('[aria-label="Test connection"]') as HTMLButtonElement;

    testButton(0).click();
    fixture.detectChanges();
    expect(spinning()).toEqual([true, false]);
    testButton(1).click();
    fixture.detectChanges();
    expect(spinning()).toEqual([false, true]);

    const [testA] = http.match(`${API}/a/test-connection`) as TestRequest[];
    testA.flush({ success: true, message: 'ok', kafkaClusterId: 'k', brokerCount: 1, durationMs: 1234 });
    await vi.advanceTimersByTimeAsync(0);
    fixture.detectChanges();
    expect(spinning()).toEqual([false, false]);
    http.expectOne(`${API}/b/test-connection`).flush({ success: false, message: 'Timed out.', kafkaClusterId: '', brokerCount: 0, durationMs: 10 });
    await vi.advanceTimersByTimeAsync(0);
    expect(TestBed.inject(ToastService).toasts().map((t) => [t.kind, t.title, t.detail])).toEqual([
      ['success', 'Alpha: connected', '1 broker · 1,234ms'],
      ['error', 'Beta: connection failed', 'Timed out.'],
    ]);
    // The card's own buttons never open the card.
    expect(navigate).not.toHaveBeenCalled();
    vi.restoreAllMocks();
  });

  it.each<[string, boolean, number | null, string[], string[]]>([
    ['removes the card and says so after a confirmed delete', true, 204, ['b'], ['Cluster deleted: Alpha']],
    // The reason comes from the interceptor's toast (not installed here); the view adds none of its own.
    ['keeps the card when the delete fails', true, 500, ['a', 'b'], []],
    ['sends nothing when the delete is not confirmed', false, null, ['a', 'b'], []],
  ])('%s', async (_case, confirmed, status, left, shown) => {
    confirm.mockResolvedValue(confirmed);
    const { fixture } = await render();
    (fixture.nativeElement.querySelector('.cluster-card [aria-label=Delete]') as HTMLButtonElement).click();
    await vi.advanceTimersByTimeAsync(0);
    expect(confirm).toHaveBeenCalledWith({
      title: 'Delete “Alpha”?',
      message: 'This removes the connection from Nerio. The Kafka cluster itself is not affected.',
      confirmLabel: 'Delete',
      danger: true,
    });
    if (status !== null) {
      const req = http.expectOne(`${API}/a`);
      expect(req.request.method).toBe('DELETE');
      req.flush(status === 204 ? null : { error: 'boom' }, { status, statusText: 'x' });
      await vi.advanceTimersByTimeAsync(0);
    }
    fixture.detectChanges();
    expect(TestBed.inject(ClusterStore).items().map((c) => c.id)).toEqual(left);
    expect(fixture.nativeElement.querySelectorAll('.cluster-card').length).toBe(left.length);
    expect(TestBed.inject(ToastService).toasts().map((t) => (t.detail && t.kind === 'success' ? `${t.title}: ${t.detail}` : t.title))).toEqual(shown);
    expect(navigate).not.toHaveBeenCalled();
  });

  it('opens a card on click and on Enter', async () => {
    const { fixture } = await render();
    const card = fixture.nativeElement.querySelector('.cluster-card') as HTMLElement;
    // Copying the servers stays on the list.
    const copy = card.querySelector('[aria-label="Copy bootstrap servers"]') as HTMLButtonElement;
    copy.click();
    copy.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    expect(navigate).not.toHaveBeenCalled();
    card.click();
    card.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    expect(navigate.mock.calls).toEqual([[['/clusters', 'a', 'overview']], [['/clusters', 'a', 'overview']]]);
  });
});
