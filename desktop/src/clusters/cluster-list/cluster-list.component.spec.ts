import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, TestRequest, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { cluster } from '../testing/cluster.fixture';
import { ClusterListComponent } from './cluster-list.component';

const API = 'http://127.0.0.1:8090/api/v1/clusters';

describe('ClusterListComponent', () => {
  let http: HttpTestingController;

  beforeEach(() => {
    vi.useFakeTimers();
    TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting(), provideRouter([])] });
    http = TestBed.inject(HttpTestingController);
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
    vi.restoreAllMocks();
  });
});
