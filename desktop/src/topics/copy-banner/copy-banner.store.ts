import { inject } from '@angular/core';
import { patchState, signalStore, withMethods, withState } from '@ngrx/signals';
import { EMPTY, Observable, expand, firstValueFrom, of, switchMap, timer } from 'rxjs';
import { latestOnly } from '../../shared/state/latest';
import { COPY_RUNNING, TopicCopy } from '../topic.model';
import { TopicService } from '../topic.service';

/** A running copy is asked for again this long after each answer. */
export const COPY_POLL_MS = 1000;
/** A copy that stopped running is shown when it finished less than this long ago (5 minutes). */
export const COPY_SHOWN_FOR_MS = 5 * 60_000;

/** Whether a copy that is no longer running finished recently enough to be shown. */
export function finishedRecently(copy: TopicCopy, now: number): boolean {
  const finished = copy.finishedAt ? Date.parse(copy.finishedAt) : NaN;
  return !Number.isNaN(finished) && now - finished < COPY_SHOWN_FOR_MS;
}

/**
 * The newest copy into one topic, followed while it runs: asked for again a second after each answer, never two
 * at once. Watching another topic, or stopping, drops whatever is pending. Provided by the banner, so it ends with it.
 */
export const CopyBannerStore = signalStore(
  withState<{ clusterId: string; copy: TopicCopy | null }>({ clusterId: '', copy: null }),
  withMethods((store, topics = inject(TopicService)) => {
    const watching = latestOnly();
    let onEnded: () => void = () => undefined;
    let running = false;
    const show = {
      next: (copy: TopicCopy) => {
        patchState(store, { copy });
        if (running && copy.state !== COPY_RUNNING) {
          onEnded(); // the copied messages now count in the topic's figures
        }
        running = copy.state === COPY_RUNNING;
      },
      // A failed poll takes the banner away; a failed first look shows none.
      error: () => patchState(store, { copy: null }),
    };

    /** The copy, then each answer of its polls until one is no longer running. */
    const follow = (clusterId: string, first: TopicCopy): Observable<TopicCopy> =>
      of(first).pipe(
        expand((copy) =>
          copy.state === COPY_RUNNING ? timer(COPY_POLL_MS).pipe(switchMap(() => topics.getCopy(clusterId, copy.id))) : EMPTY,
        ),
      );

    return {
      /** Follows the newest copy into the topic; `ended` runs when a copy followed while running stops. */
      watch(clusterId: string, topicName: string, ended: () => void = () => undefined): Promise<void> {
        patchState(store, { clusterId, copy: null });
        onEnded = ended;
        running = false;
        const newest = topics.copiesInto(clusterId, topicName).pipe(
          switchMap(([latest]) => {
            if (!latest) {
              return EMPTY;
            }
            if (latest.state === COPY_RUNNING) {
              return follow(clusterId, latest);
            }
            return finishedRecently(latest, Date.now()) ? of(latest) : EMPTY;
          }),
        );
        return watching.run(newest, show);
      },
      /** Asks the agent to stop the running copy; the poll under way then shows it ended. */
      async cancel(): Promise<void> {
        const copy = store.copy();
        if (copy?.state !== COPY_RUNNING) {
          return;
        }
        try {
          const cancelled = await firstValueFrom(topics.cancelCopy(store.clusterId(), copy.id));
          if (store.copy()?.id === copy.id) {
            patchState(store, { copy: cancelled });
          }
        } catch {
          // The banner stays as it was and the poll goes on.
        }
      },
      /** Goes on with a copy that ended early, then follows it again; a refusal leaves the banner as it was. */
      async resume(): Promise<void> {
        const copy = store.copy();
        if (!copy || copy.state === COPY_RUNNING || !copy.resumable) {
          return;
        }
        const clusterId = store.clusterId();
        let resumed: TopicCopy;
        try {
          resumed = await firstValueFrom(topics.resumeCopy(clusterId, copy.id));
        } catch {
          return;
        }
        if (store.copy()?.id === copy.id) {
          void watching.run(follow(clusterId, resumed), show);
        }
      },
      dismiss(): void {
        patchState(store, { copy: null });
      },
      /** Ends the banner's work for good: nothing pending is applied and no poll starts again. */
      stop(): void {
        watching.cancel();
      },
    };
  }),
);
