import { HttpClient, HttpContext, HttpErrorResponse, provideHttpClient, withInterceptors } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { firstValueFrom } from 'rxjs';
import { ToastService } from '../../shared/toast/toast.service';
import { AgentService } from './agent.service';
import { VIEW_HANDLES_ERRORS } from '../../shared/api/quiet';
import { errorInterceptor } from './error.interceptor';
import { retryDelayMs, retryInterceptor } from './retry.interceptor';

const URL = 'http://127.0.0.1:8090/api/v1/clusters';

describe('HTTP interceptors', () => {
  let http: HttpClient;
  let backend: HttpTestingController;
  let toasts: ToastService;
  let agentHealthy: boolean;
  let fetchMock: ReturnType<typeof vi.fn>;

  beforeEach(async () => {
    vi.useFakeTimers();
    agentHealthy = true;
    fetchMock = vi.fn(async (url: string) => {
      if (url.endsWith('/agent/info')) {
        return new Response('{}');
      }
      if (agentHealthy) {
        return new Response('{}');
      }
      throw new TypeError('Failed to fetch');
    });
    vi.stubGlobal('fetch', fetchMock);
    TestBed.configureTestingModule({
      providers: [provideHttpClient(withInterceptors([errorInterceptor, retryInterceptor])), provideHttpClientTesting()],
    });
    http = TestBed.inject(HttpClient);
    backend = TestBed.inject(HttpTestingController);
    toasts = TestBed.inject(ToastService);
    TestBed.inject(AgentService);
    await vi.advanceTimersByTimeAsync(0);
  });

  afterEach(() => {
    TestBed.resetTestingModule();
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  const noResponse = (url = URL) => backend.expectOne(url).error(new ProgressEvent('error'), { status: 0, statusText: '' });
  const healthProbes = () => fetchMock.mock.calls.filter(([url]) => String(url).endsWith('/actuator/health')).length;

  it('waits 300, 600, 900, 1200 and then 1500 ms between retries', () => {
    expect([1, 2, 3, 4, 5, 6, 7, 8].map(retryDelayMs)).toEqual([300, 600, 900, 1200, 1500, 1500, 1500, 1500]);
  });

  it('sends a GET without response 9 times over 9 s before the loss check runs', async () => {
    const result = firstValueFrom(http.get(URL)).catch((e: unknown) => e);
    noResponse();
    const delays = [300, 600, 900, 1200, 1500, 1500, 1500, 1500];
    for (const ms of delays) {
      await vi.advanceTimersByTimeAsync(ms - 1);
      backend.expectNone(URL);
      await vi.advanceTimersByTimeAsync(1);
      noResponse();
    }
    const failure = (await result) as HttpErrorResponse;
    expect(failure.status).toBe(0);
    await vi.advanceTimersByTimeAsync(0);
    expect(healthProbes()).toBe(2);
    expect(toasts.toasts().map((t) => t.title)).toEqual(['Request failed']);
  });

  it('stops retrying once a GET succeeds', async () => {
    const result = firstValueFrom(http.get<{ ok: boolean }>(URL));
    noResponse();
    await vi.advanceTimersByTimeAsync(300);
    backend.expectOne(URL).flush({ ok: true });
    expect(await result).toEqual({ ok: true });
    backend.verify();
  });

  it.each(['POST', 'PUT', 'DELETE'])('never retries a %s', async (method) => {
    const result = firstValueFrom(http.request(method, URL, { body: {} })).catch((e: unknown) => e);
    noResponse();
    expect(((await result) as HttpErrorResponse).status).toBe(0);
    await vi.advanceTimersByTimeAsync(10_000);
    backend.verify();
  });

  it('does not retry a GET answered with an error status', async () => {
    const result = firstValueFrom(http.get(URL)).catch((e: unknown) => e);
    backend.expectOne(URL).flush({ message: 'Nope' }, { status: 503, statusText: 'Unavailable' });
    expect(((await result) as HttpErrorResponse).status).toBe(503);
    await vi.advanceTimersByTimeAsync(10_000);
    backend.verify();
  });

  it('probes the agent once when fifty requests fail at once', async () => {
    agentHealthy = false;
    const before = healthProbes();
    const results = Array.from({ length: 50 }, (_, i) => firstValueFrom(http.post(`${URL}/${i}`, {})).catch((e: unknown) => e));
    for (let i = 0; i < 50; i++) {
      noResponse(`${URL}/${i}`);
    }
    await Promise.all(results);
    await vi.advanceTimersByTimeAsync(0);
    // One probe for the loss check, one for the first pass of the reconnection loop it starts.
    expect(healthProbes()).toBe(before + 2);
    expect(TestBed.inject(AgentService).state()).toBe('reconnecting');
    expect(toasts.toasts()).toEqual([]);
  });

  it.each([
    ['message and a differing error', 400, { message: 'Name is taken.', error: 'CONFLICT' }, 'Name is taken.', 'CONFLICT'],
    ['equal message and error', 400, { message: 'Same text', error: 'Same text' }, 'Same text', undefined],
    ['a plain-text body', 500, 'Internal failure', 'Request failed (500)', undefined],
    ['only an error', 404, { error: 'NOT_FOUND' }, 'Request failed (404)', 'NOT_FOUND'],
    ['a JSON array', 422, ['x'], 'Request failed (422)', undefined],
  ])('toasts an error status with %s', async (_case, status, body, title, detail) => {
    const result = firstValueFrom(http.post(URL, {})).catch((e: unknown) => e);
    backend.expectOne(URL).flush(body, { status, statusText: 'Error' });
    const failure = (await result) as HttpErrorResponse;
    expect(failure.status).toBe(status);
    expect(toasts.toasts().map((t) => [t.kind, t.title, t.detail])).toEqual([['error', title, detail]]);
  });

  it('leaves the reasons a view shows itself to that view, and toasts the others', async () => {
    const context = new HttpContext().set(VIEW_HANDLES_ERRORS, ['no-authorizer']);
    for (const [error, message] of [['no-authorizer', 'No authorizer.'], ['Not authorized', 'Denied.']]) {
      const result = firstValueFrom(http.get(URL, { context })).catch((e: unknown) => e);
      backend.expectOne(URL).flush({ message, error }, { status: error === 'no-authorizer' ? 409 : 403, statusText: 'Error' });
      expect(((await result) as HttpErrorResponse).error).toEqual({ message, error });
    }
    expect(toasts.toasts().map((t) => t.title)).toEqual(['Denied.']);
  });
});
