import { HttpTestingController } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { ToastService } from '../../shared/toast/toast.service';
import { RecordJob } from '../message.model';
import { setUpMessageTests } from '../testing/message-testing';
import { jobFigures } from './record-job-progress.component';
import { JOB_POLL_MS, RecordJobsStore, jobEndToast } from './record-jobs.store';

const JOBS = 'http://127.0.0.1:8090/api/v1/clusters/c1/record-jobs';
const job = (over: Partial<RecordJob> = {}): RecordJob => ({
  id: 'j1',
  state: 'RUNNING',
  target: 'orders-retry',
  sent: 0,
  total: 10,
  failed: 0,
  error: null,
  startedAt: '2026-12-17T01:00:00Z',
  finishedAt: null,
  ...over,
});

describe('jobEndToast', () => {
  it.each<[string, Partial<RecordJob>, [string, string, string]]>([
    ['all sent', { state: 'COMPLETED', sent: 1234, total: 1234 }, ['success', 'Records sent', '1,234 records sent to orders-retry']],
    ['one sent', { state: 'COMPLETED', sent: 1, total: 1 }, ['success', 'Records sent', '1 record sent to orders-retry']],
    ['some failed', { state: 'COMPLETED', sent: 8, failed: 2 }, ['error', 'Records sent, some failed', '8 of 10 records sent to orders-retry; 2 failed']],
    ['stopped', { state: 'CANCELLED', sent: 3 }, ['info', 'Sending stopped', '3 of 10 records sent to orders-retry']],
    ['failed with the agent’s sentence', { state: 'FAILED', sent: 3, error: 'Topic “orders-retry” was deleted.' }, ['error', 'Sending failed', 'Topic “orders-retry” was deleted.']],
  ])('%s', (_case, over, toast) => {
    expect(jobEndToast(job(over), 'orders-retry')).toEqual(toast);
  });
});

describe('RecordJobsStore', () => {
  let store: InstanceType<typeof RecordJobsStore>;
  let http: HttpTestingController;

  beforeEach(() => {
    vi.useFakeTimers();
    ({ http } = setUpMessageTests());
    store = TestBed.inject(RecordJobsStore);
  });
  afterEach(() => {
    http.verify();
    vi.useRealTimers();
  });

  const followed = () => store.jobs()['j1'];
  const toasts = () => TestBed.inject(ToastService).toasts().map((t) => [t.kind, t.title, t.detail]);
  const poll = () => {
    vi.advanceTimersByTime(JOB_POLL_MS);
    return http.expectOne({ method: 'GET', url: `${JOBS}/j1` });
  };

  it('asks a second after each answer, never two at once, until the job ends; the end is one toast', () => {
    store.follow('c1', job(), 'orders-retry');
    vi.advanceTimersByTime(JOB_POLL_MS - 1);
    http.expectNone(`${JOBS}/j1`);
    poll().flush(job({ sent: 4 }));
    expect([followed().job.sent, followed().job.state, toasts()]).toEqual([4, 'RUNNING', []]);
    poll().flush(job({ state: 'COMPLETED', sent: 10 }));
    expect([followed().job.state, toasts()]).toEqual(['COMPLETED', [['success', 'Records sent', '10 records sent to orders-retry']]]);
    vi.advanceTimersByTime(3 * JOB_POLL_MS);
    http.expectNone(`${JOBS}/j1`);
  });

  it('stops a running job with DELETE, and no poll follows the end', () => {
    store.follow('c1', job(), 'orders-retry');
    poll().flush(job({ sent: 2 }));
    void store.stop('j1');
    http.expectOne({ method: 'DELETE', url: `${JOBS}/j1` }).flush(job({ state: 'CANCELLED', sent: 3 }));
    return Promise.resolve().then(() => {
      expect([followed().job.state, toasts()]).toEqual([
        'CANCELLED',
        [['info', 'Sending stopped', '3 of 10 records sent to orders-retry']],
      ]);
      vi.advanceTimersByTime(3 * JOB_POLL_MS);
      http.expectNone(`${JOBS}/j1`);
    });
  });

  it('shows a job that ended before its first answer at once, and marks one whose poll failed as lost', () => {
    store.follow('c1', job({ id: 'j2', state: 'FAILED', error: 'No such topic.' }), 'x');
    expect(toasts()).toEqual([['error', 'Sending failed', 'No such topic.']]);

    store.follow('c1', job(), 'orders-retry');
    poll().flush({ message: 'Cluster unreachable.' }, { status: 503, statusText: 'Unavailable' });
    expect([followed().lost, followed().job.state]).toEqual([true, 'RUNNING']);
    vi.advanceTimersByTime(3 * JOB_POLL_MS);
    http.expectNone(`${JOBS}/j1`);
  });
});

describe('jobFigures', () => {
  it.each<[string, Partial<RecordJob>, string]>([
    ['a running list', { sent: 1200, total: 1234 }, 'sent 1,200 / 1,234 · failed 0'],
    ['a search still finding its matches', { sent: 40, total: null }, 'sent 40 · failed 0 · still finding the matches'],
    ['a redrive that skipped some', { state: 'COMPLETED', sent: 7, total: 10, skipped: 3 }, 'sent 7 / 10 · failed 0 · skipped 3 · Done'],
    ['a stopped job', { state: 'CANCELLED', sent: 2, failed: 1 }, 'sent 2 / 10 · failed 1 · Stopped'],
    ['a failed job', { state: 'FAILED', sent: 0 }, 'sent 0 / 10 · failed 0 · Failed'],
  ])('%s', (_case, over, text) => {
    expect(jobFigures(job(over))).toBe(text);
  });
});
