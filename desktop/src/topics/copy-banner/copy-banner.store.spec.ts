import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { CLUSTER, COPIES_API, copy } from '../testing/topic.fixture';
import { CopyBannerStore } from './copy-banner.store';

const NOW = Date.parse('2026-03-01T12:00:00Z');
const minutesAgo = (minutes: number) => new Date(NOW - minutes * 60_000).toISOString();
const notFound = { status: 404, statusText: 'Not Found' };
const serverError = { status: 500, statusText: 'Server Error' };

describe('CopyBannerStore', () => {
  let http: HttpTestingController;
  let store: InstanceType<typeof CopyBannerStore>;
  let ended: ReturnType<typeof vi.fn<() => void>>;

  // Lets the answers' promises resolve, with no timer moving on.
  const settle = () => vi.advanceTimersByTimeAsync(0);
  const copyPolls = () => http.match({ method: 'GET', url: `${COPIES_API}/copy-1` });
  const watchRequest = (name = 'orders') => http.expectOne(`${COPIES_API}?target=${name}`);
  const open = (name = 'orders') => void store.watch(CLUSTER, name, ended);

  beforeEach(() => {
    vi.useFakeTimers({ now: NOW });
    TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting(), CopyBannerStore] });
    http = TestBed.inject(HttpTestingController);
    store = TestBed.inject(CopyBannerStore);
    ended = vi.fn<() => void>();
  });

  afterEach(() => {
    http.verify();
    TestBed.resetTestingModule();
    vi.useRealTimers();
  });

  it('polls a running copy 1000 ms after each answer, never two at once, and says once when it ends', async () => {
    open();
    watchRequest().flush([copy('RUNNING', { copied: 2, progress: 0.2 }), copy('COMPLETED', { id: 'older' })]);
    await settle();
    expect(store.copy()?.copied).toBe(2);

    await vi.advanceTimersByTimeAsync(999);
    expect(copyPolls()).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    const first = copyPolls();
    expect(first).toHaveLength(1);
    // No answer yet: nothing else is asked for, however long it takes.
    await vi.advanceTimersByTimeAsync(5000);
    expect(copyPolls()).toHaveLength(0);
    first[0].flush(copy('RUNNING', { copied: 6, progress: 0.6 }));
    await settle();
    expect(store.copy()?.progress).toBe(0.6);
    expect(ended).not.toHaveBeenCalled();

    await vi.advanceTimersByTimeAsync(1000);
    copyPolls()[0].flush(copy('COMPLETED', { copied: 10, progress: 1, finishedAt: minutesAgo(0) }));
    await settle();
    expect(store.copy()?.state).toBe('COMPLETED');
    expect(ended).toHaveBeenCalledTimes(1);

    await vi.advanceTimersByTimeAsync(10_000);
    expect(copyPolls()).toHaveLength(0);
  });

  it.each([
    ['finished 4 minutes ago', true, copy('COMPLETED', { finishedAt: minutesAgo(4) })],
    ['cancelled 4 minutes ago', true, copy('CANCELLED', { finishedAt: minutesAgo(4) })],
    ['failed just under 5 minutes ago', true, copy('FAILED', { finishedAt: new Date(NOW - 299_999).toISOString() })],
    ['finished exactly 5 minutes ago', false, copy('COMPLETED', { finishedAt: minutesAgo(5) })],
    ['finished 6 minutes ago', false, copy('COMPLETED', { finishedAt: minutesAgo(6) })],
    ['stopped without a finishing time', false, copy('CANCELLED')],
    ['stopped at an unreadable time', false, copy('FAILED', { finishedAt: 'yesterday' })],
  ])('a copy that %s is shown: %s, and never polled', async (_case, shown, found) => {
    open();
    watchRequest().flush([found]);
    await settle();
    expect(store.copy()).toEqual(shown ? found : null);
    await vi.advanceTimersByTimeAsync(3000);
    expect(copyPolls()).toHaveLength(0);
    expect(ended).not.toHaveBeenCalled();
  });

  it('shows no banner when nothing was copied into the topic or the watch fails', async () => {
    open();
    watchRequest().flush([]);
    await settle();
    expect(store.copy()).toBeNull();
    open();
    watchRequest().flush({ message: 'x' }, serverError);
    await settle();
    expect(store.copy()).toBeNull();
  });

  it('drops the pending poll of the topic it left and watches the new one', async () => {
    open('orders');
    watchRequest('orders').flush([copy('RUNNING')]);
    await settle();
    await vi.advanceTimersByTimeAsync(1000);
    const stale = copyPolls();
    expect(stale).toHaveLength(1);

    open('payments');
    expect(store.copy()).toBeNull();
    // The poll is cancelled: its answer can never land, nor start a refresh or a further poll.
    expect(stale[0].cancelled).toBe(true);
    await vi.advanceTimersByTimeAsync(3000);
    expect(copyPolls()).toHaveLength(0);
    expect(ended).not.toHaveBeenCalled();

    watchRequest('payments').flush([]);
    await settle();
    expect(store.copy()).toBeNull();
  });

  it('drops a watch answer that arrives after a newer watch began', async () => {
    open('orders');
    const first = watchRequest('orders');
    open('payments');
    const second = watchRequest('payments');
    expect(first.cancelled).toBe(true);
    second.flush([]);
    await settle();
    expect(store.copy()).toBeNull();
    await vi.advanceTimersByTimeAsync(3000);
    expect(copyPolls()).toHaveLength(0);
  });

  it('removes the banner and stops when a poll fails', async () => {
    open();
    watchRequest().flush([copy('RUNNING')]);
    await settle();
    await vi.advanceTimersByTimeAsync(1000);
    copyPolls()[0].flush({ message: 'gone' }, notFound);
    await settle();
    expect(store.copy()).toBeNull();
    await vi.advanceTimersByTimeAsync(3000);
    expect(copyPolls()).toHaveLength(0);
  });

  it('cancels a running copy, and the poll already scheduled then ends it', async () => {
    open();
    watchRequest().flush([copy('RUNNING', { copied: 3 })]);
    await settle();
    void store.cancel();
    const cancel = http.expectOne({ method: 'DELETE', url: `${COPIES_API}/copy-1` });
    cancel.flush(copy('CANCELLED', { copied: 4, finishedAt: minutesAgo(0) }));
    await settle();
    expect(store.copy()?.state).toBe('CANCELLED');

    await vi.advanceTimersByTimeAsync(1000);
    copyPolls()[0].flush(copy('CANCELLED', { copied: 4, finishedAt: minutesAgo(0) }));
    await settle();
    expect(ended).toHaveBeenCalledTimes(1);
    void store.cancel();
    http.expectNone({ method: 'DELETE', url: `${COPIES_API}/copy-1` });
    store.dismiss();
    expect(store.copy()).toBeNull();
  });

  it('keeps the banner and the polling when cancelling fails', async () => {
    open();
    watchRequest().flush([copy('RUNNING', { copied: 3 })]);
    await settle();
    void store.cancel();
    http.expectOne({ method: 'DELETE', url: `${COPIES_API}/copy-1` }).flush({ message: 'x' }, serverError);
    await settle();
    expect(store.copy()?.state).toBe('RUNNING');
    await vi.advanceTimersByTimeAsync(1000);
    copyPolls()[0].flush(copy('RUNNING', { copied: 5 }));
    await settle();
    expect(store.copy()?.copied).toBe(5);
    await vi.advanceTimersByTimeAsync(1000);
    expect(copyPolls()).toHaveLength(1);
  });

  it('applies nothing and polls no more once stopped', async () => {
    open();
    watchRequest().flush([copy('RUNNING')]);
    await settle();
    await vi.advanceTimersByTimeAsync(1000);
    const pending = copyPolls();
    store.stop();
    expect(pending[0].cancelled).toBe(true);
    await vi.advanceTimersByTimeAsync(5000);
    expect(copyPolls()).toHaveLength(0);
    expect(store.copy()?.copied).toBe(0);
  });

  it('resumes a copy that ended early and follows it again until it ends', async () => {
    open();
    watchRequest().flush([copy('FAILED', { copied: 4, finishedAt: minutesAgo(1), error: 'The agent stopped during the copy: 4 of 10 copied.', resumable: true })]);
    await settle();
    void store.resume();
    http.expectOne({ method: 'POST', url: `${COPIES_API}/copy-1/resume` }).flush(copy('RUNNING', { copied: 4 }));
    await settle();
    expect(store.copy()?.state).toBe('RUNNING');
    await vi.advanceTimersByTimeAsync(1000);
    copyPolls()[0].flush(copy('COMPLETED', { copied: 10, finishedAt: minutesAgo(0) }));
    await settle();
    expect([store.copy()?.copied, ended.mock.calls.length]).toEqual([10, 1]);
    // A completed copy is not resumed.
    void store.resume();
    http.expectNone({ method: 'POST', url: `${COPIES_API}/copy-1/resume` });
  });

  it('keeps the banner as it was when resuming is refused, and polls nothing', async () => {
    open();
    const stopped = copy('CANCELLED', { copied: 4, finishedAt: minutesAgo(1), resumable: true });
    watchRequest().flush([stopped]);
    await settle();
    void store.resume();
    http.expectOne({ method: 'POST', url: `${COPIES_API}/copy-1/resume` }).flush({ message: 'x' }, { status: 409, statusText: 'Conflict' });
    await settle();
    expect(store.copy()).toEqual(stopped);
    await vi.advanceTimersByTimeAsync(3000);
    expect(copyPolls()).toHaveLength(0);
  });
});
