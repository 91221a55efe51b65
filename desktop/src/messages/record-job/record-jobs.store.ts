import { DestroyRef, computed, inject } from '@angular/core';
import { patchState, signalStore, withMethods, withState } from '@ngrx/signals';
import { EMPTY, Observable, Subscription, expand, firstValueFrom, of, switchMap, timer } from 'rxjs';
import { formatCount, formatNumber } from '../../shared/format/format';
import { ToastService } from '../../shared/toast/toast.service';
import { JOB_RUNNING, RecordJob } from '../message.model';
import { MessageService } from '../message.service';

/** A running job is asked for again this long after each answer. */
export const JOB_POLL_MS = 1000;

/** A job the console follows, with what its end says: "orders-retry", or "the topics their headers name". */
export interface FollowedJob {
  clusterId: string;
  job: RecordJob;
  /** Where the records go, as the end's toast names it. */
  where: string;
  /** A poll failed: the job goes on in the agent, but its figures here stopped. */
  lost: boolean;
}

/** The toast a job's end shows: its kind, title and detail. */
export function jobEndToast(job: RecordJob, where: string): ['success' | 'error' | 'info', string, string] {
  const skipped = job.skipped ?? 0;
  const total = job.total ?? job.sent + job.failed + skipped;
  const rest = [job.failed > 0 ? `${formatNumber(job.failed)} failed` : '', skipped > 0 ? `${formatNumber(skipped)} skipped` : '']
    .filter((part) => part !== '')
    .map((part) => `; ${part}`)
    .join('');
  const sent = `${formatNumber(job.sent)} of ${formatCount(total, 'record')} sent to ${where}${rest}`;
  switch (job.state) {
    case 'COMPLETED':
      if (job.failed > 0) return ['error', 'Records sent, some failed', sent];
      return ['success', 'Records sent', skipped > 0 ? sent : `${formatCount(job.sent, 'record')} sent to ${where}`];
    case 'CANCELLED':
      return ['info', 'Sending stopped', sent];
    default:
      return ['error', 'Sending failed', job.error ?? sent];
  }
}

/**
 * The republish jobs started from this console, followed until they end: asked for a second after each
 * answer, never two at once. It outlives the dialog that started a job, so closing the dialog leaves the job
 * running and its end still shows as a toast.
 */
export const RecordJobsStore = signalStore(
  { providedIn: 'root' },
  withState<{ jobs: Record<string, FollowedJob> }>({ jobs: {} }),
  withMethods((store, messages = inject(MessageService), toasts = inject(ToastService)) => {
    const polls = new Map<string, Subscription>();
    inject(DestroyRef).onDestroy(() => polls.forEach((poll) => poll.unsubscribe()));

    const update = (id: string, change: Partial<FollowedJob>) =>
      patchState(store, ({ jobs }) => (jobs[id] ? { jobs: { ...jobs, [id]: { ...jobs[id], ...change } } } : {}));

    const ended = (id: string, job: RecordJob) => {
      const followed = store.jobs()[id];
      if (!followed || followed.job.state !== JOB_RUNNING || job.state === JOB_RUNNING) return;
      update(id, { job });
      polls.get(id)?.unsubscribe();
      polls.delete(id);
      const [kind, title, detail] = jobEndToast(job, followed.where);
      toasts[kind](title, detail);
    };

    const apply = (id: string, answer: RecordJob) => (answer.state === JOB_RUNNING ? update(id, { job: answer }) : ended(id, answer));

    const answers = (clusterId: string, first: RecordJob): Observable<RecordJob> =>
      of(first).pipe(
        expand((job) => (job.state === JOB_RUNNING ? timer(JOB_POLL_MS).pipe(switchMap(() => messages.recordJob(clusterId, job.id))) : EMPTY)),
      );

    return {
      /** Follows a job the agent just started (or ended at once) until it ends. */
      follow(clusterId: string, job: RecordJob, where: string): void {
        patchState(store, ({ jobs }) => ({ jobs: { ...jobs, [job.id]: { clusterId, job: { ...job, state: JOB_RUNNING }, where, lost: false } } }));
        const poll = answers(clusterId, job).subscribe({
          next: (answer) => apply(job.id, answer),
          // The interceptors have shown why; the job itself goes on in the agent.
          error: () => update(job.id, { lost: true }),
        });
        if (!poll.closed) polls.set(job.id, poll);
      },

      /** The followed job, as a signal for a view. */
      job(id: () => string | null) {
        return computed(() => {
          const key = id();
          return key === null ? null : (store.jobs()[key] ?? null);
        });
      },

      /** Asks the agent to stop the job; the answer (or the next poll) shows it ended. */
      async stop(id: string): Promise<void> {
        const followed = store.jobs()[id];
        if (followed?.job.state !== JOB_RUNNING) return;
        try {
          apply(id, await firstValueFrom(messages.cancelRecordJob(followed.clusterId, id)));
        } catch {
          // The job runs on and the poll goes on; the interceptors have said why.
        }
      },
    };
  }),
);
