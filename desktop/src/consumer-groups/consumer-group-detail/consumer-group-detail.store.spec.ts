import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { ConsumerGroupDetail } from '../consumer-group.model';
import { detail } from '../testing/group.fixture';
import { AUTO_REFRESH_MS, ConsumerGroupDetailStore } from './consumer-group-detail.store';

const URL = 'http://127.0.0.1:8090/api/v1/clusters/c1/consumer-groups/team%2Fa';

function group(totalLag: number): ConsumerGroupDetail {
  return detail({ state: 'STABLE', totalLag });
}

describe('ConsumerGroupDetailStore', () => {
  let http: HttpTestingController;
  let store: InstanceType<typeof ConsumerGroupDetailStore>;

  beforeEach(() => {
    vi.useFakeTimers();
    TestBed.configureTestingModule({
      providers: [provideHttpClient(), provideHttpClientTesting(), ConsumerGroupDetailStore],
    });
    http = TestBed.inject(HttpTestingController);
    store = TestBed.inject(ConsumerGroupDetailStore);
  });

  afterEach(() => {
    // A detail read last in a test leaves its lag samples asked for.
    http.match((r) => r.url.endsWith('/lag-history')).forEach((r) => r.cancelled || r.flush({ samples: [] }));
    http.verify();
    TestBed.resetTestingModule();
    vi.useRealTimers();
  });

  // Each detail read is a lag sample; its window follows.
  const answer = async (body: ConsumerGroupDetail, samples = [{ time: 1, totalLag: body.totalLag, topics: {} }]) => {
    http.expectOne(URL).flush(body);
    await vi.advanceTimersByTimeAsync(0);
    // An older request for the window, overtaken by this one, was dropped.
    const asked = http.match(`${URL}/lag-history`).filter((r) => !r.cancelled);
    expect(asked).toHaveLength(1);
    asked[0].flush({ samples });
    await vi.advanceTimersByTimeAsync(0);
  };
  const refuse = async (status: number) => {
    http.expectOne(URL).flush({ message: 'x' }, { status, statusText: 'x' });
    await vi.advanceTimersByTimeAsync(0);
  };

  async function shown(): Promise<void> {
    void store.fetch('c1', 'team/a', false);
    await answer(group(1));
  }

  it('fetches the lag samples after each detail, and forgets them with the group', async () => {
    await shown();
    expect(store.lagSamples()).toEqual([{ time: 1, totalLag: 1, topics: {} }]);
    void store.fetch('c1', 'team/a', true);
    await answer(group(5), [{ time: 1, totalLag: 1, topics: {} }, { time: 2, totalLag: 5, topics: { t: 5 } }]);
    expect(store.lagSamples().map((s) => s.totalLag)).toEqual([1, 5]);
    void store.fetch('c1', 'other', false);
    expect(store.lagSamples()).toEqual([]);
    http.expectOne((r) => r.url.endsWith('/other')).flush({ message: 'x' }, { status: 404, statusText: 'x' });
    await vi.advanceTimersByTimeAsync(0);
  });

  it.each([
    [404, 'Consumer group not found.'],
    [500, 'Could not load the consumer group.'],
  ])('a full fetch answered %i shows "%s"', async (status, text) => {
    void store.fetch('c1', 'team/a', false);
    expect(store.loading()).toBe(true);
    await refuse(status);
    expect([store.loading(), store.error()]).toEqual([false, text]);
  });

  it('refreshes quietly every 5000 ms once switched on, not at once', async () => {
    await shown();
    store.setAutoRefresh(true);
    await vi.advanceTimersByTimeAsync(AUTO_REFRESH_MS - 1);
    http.expectNone(URL);
    await vi.advanceTimersByTimeAsync(1);
    expect(store.refreshing()).toBe(true);
    await answer(group(2));
    expect([store.detail()?.totalLag, store.refreshing(), store.loading()]).toEqual([2, false, false]);
    await vi.advanceTimersByTimeAsync(AUTO_REFRESH_MS);
    await answer(group(3));
    expect(store.detail()?.totalLag).toBe(3);
  });

  it('skips a tick while the previous refresh still runs', async () => {
    await shown();
    store.setAutoRefresh(true);
    await vi.advanceTimersByTimeAsync(AUTO_REFRESH_MS);
    const slow = http.expectOne(URL);
    await vi.advanceTimersByTimeAsync(3 * AUTO_REFRESH_MS);
    http.expectNone(URL);
    slow.flush(group(4));
    await vi.advanceTimersByTimeAsync(AUTO_REFRESH_MS);
    await answer(group(5));
    expect(store.detail()?.totalLag).toBe(5);
  });

  it('keeps the last data and switches itself off when a refresh answers 404', async () => {
    await shown();
    store.setAutoRefresh(true);
    await vi.advanceTimersByTimeAsync(AUTO_REFRESH_MS);
    await refuse(404);
    expect([store.autoRefresh(), store.error(), store.detail()?.totalLag]).toEqual([false, null, 1]);
    await vi.advanceTimersByTimeAsync(3 * AUTO_REFRESH_MS);
    http.expectNone(URL);
  });

  it('keeps polling after a refresh fails otherwise', async () => {
    await shown();
    store.setAutoRefresh(true);
    await vi.advanceTimersByTimeAsync(AUTO_REFRESH_MS);
    await refuse(503);
    expect([store.autoRefresh(), store.error(), store.detail()?.totalLag]).toEqual([true, null, 1]);
    await vi.advanceTimersByTimeAsync(AUTO_REFRESH_MS);
    await answer(group(6));
  });

  it('comes back from a failed full fetch when a later poll succeeds', async () => {
    store.setAutoRefresh(true);
    void store.fetch('c1', 'team/a', false);
    await refuse(503);
    expect(store.error()).toBe('Could not load the consumer group.');
    await vi.advanceTimersByTimeAsync(AUTO_REFRESH_MS);
    await answer(group(8));
    expect([store.error(), store.detail()?.totalLag]).toEqual([null, 8]);
  });

  it('stops polling when switched off or destroyed', async () => {
    await shown();
    store.setAutoRefresh(true);
    store.setAutoRefresh(false);
    await vi.advanceTimersByTimeAsync(3 * AUTO_REFRESH_MS);
    http.expectNone(URL);
    store.setAutoRefresh(true);
    TestBed.resetTestingModule();
    await vi.advanceTimersByTimeAsync(3 * AUTO_REFRESH_MS);
    http.expectNone(URL);
  });

  it('drops an answer for a group the view has left', async () => {
    void store.fetch('c1', 'team/a', false);
    const old = http.expectOne(URL);
    void store.fetch('c1', 'other', false);
    // The older fetch is cancelled, so its answer can never land.
    expect(old.cancelled).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect([store.detail(), store.loading()]).toEqual([null, true]);
    http.expectOne(URL.replace('team%2Fa', 'other')).flush({ ...group(10), groupId: 'other' });
    await vi.advanceTimersByTimeAsync(0);
    expect(store.detail()?.groupId).toBe('other');
  });

  it('reloads quietly once the group is shown', async () => {
    await shown();
    void store.reload();
    expect([store.refreshing(), store.loading()]).toEqual([true, false]);
    await answer(group(7));
  });
});
