import { HttpErrorResponse } from '@angular/common/http';
import { computed, inject } from '@angular/core';
import { patchState, signalStore, withComputed, withHooks, withMethods, withState } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import { TopicConsumerGroups } from '../../consumer-groups/consumer-group.model';
import { ConsumerGroupService } from '../../consumer-groups/consumer-group.service';
import { COPY_RUNNING, TopicCopy, TopicDetail } from '../topic.model';
import { TopicService } from '../topic.service';
import { maxMessages } from './partition-lanes';

export type TopicTab = 'partitions' | 'config' | 'consumers' | 'access';

/** A running copy is asked for again this long after each answer. */
export const COPY_POLL_MS = 1000;
/** A copy that stopped running is shown when it finished less than this long ago (5 minutes). */
export const COPY_SHOWN_FOR_MS = 5 * 60_000;

interface TopicDetailState {
  clusterId: string;
  topicName: string;
  detail: TopicDetail | null;
  loading: boolean;
  error: string | null;
  tab: TopicTab;
  consumers: TopicConsumerGroups | null;
  consumersLoading: boolean;
  copy: TopicCopy | null;
  copyGeneration: number;
}

/** Whether a copy that is no longer running finished recently enough to be shown. */
export function finishedRecently(copy: TopicCopy, now: number): boolean {
  const finished = copy.finishedAt ? Date.parse(copy.finishedAt) : NaN;
  return !Number.isNaN(finished) && now - finished < COPY_SHOWN_FOR_MS;
}

/**
 * One topic's page: the topic, its consumer groups, and the copy into it that the banner follows.
 * Provided by the view, so it ends with it.
 */
export const TopicDetailStore = signalStore(
  withState<TopicDetailState>({
    clusterId: '',
    topicName: '',
    detail: null,
    loading: true,
    error: null,
    tab: 'partitions',
    consumers: null,
    consumersLoading: false,
    copy: null,
    copyGeneration: 0,
  }),
  withComputed(({ detail }) => ({
    maxMessages: computed(() => maxMessages(detail()?.partitions)),
  })),
  withMethods((store, topics = inject(TopicService), groups = inject(ConsumerGroupService)) => {
    // Tickets of the newest topic load and group load: an answer whose ticket has moved on is dropped.
    let detailTicket = 0;
    let consumersTicket = 0;
    let copyTimer: ReturnType<typeof setTimeout> | null = null;

    const stopCopyPoll = (): void => {
      if (copyTimer !== null) {
        clearTimeout(copyTimer);
      }
      copyTimer = null;
    };

    const refreshQuietly = async (): Promise<void> => {
      const ticket = detailTicket;
      try {
        const detail = await firstValueFrom(topics.get(store.clusterId(), store.topicName()));
        if (ticket === detailTicket) {
          patchState(store, { detail });
        }
      } catch {
        // The interceptor's toast is all; the page stays as it was.
      }
    };

    const pollCopy = (clusterId: string, copyId: string, generation: number): void => {
      copyTimer = setTimeout(async () => {
        copyTimer = null;
        let copy: TopicCopy;
        try {
          copy = await firstValueFrom(topics.getCopy(clusterId, copyId));
        } catch {
          if (generation === store.copyGeneration()) {
            patchState(store, { copy: null });
          }
          return;
        }
        if (generation !== store.copyGeneration()) {
          return;
        }
        patchState(store, { copy });
        if (copy.state === COPY_RUNNING) {
          pollCopy(clusterId, copyId, generation);
        } else {
          // The copied messages now count in the header and the lanes.
          void refreshQuietly();
        }
      }, COPY_POLL_MS);
    };

    const loadConsumers = async (): Promise<void> => {
      const ticket = ++consumersTicket;
      patchState(store, { consumersLoading: true });
      try {
        const consumers = await firstValueFrom(groups.forTopic(store.clusterId(), store.topicName()));
        if (ticket === consumersTicket) {
          patchState(store, { consumers, consumersLoading: false });
        }
      } catch {
        if (ticket === consumersTicket) {
          patchState(store, { consumersLoading: false });
        }
      }
    };

    const fetch = async (clusterId: string, topicName: string): Promise<void> => {
      const ticket = ++detailTicket;
      consumersTicket++;
      patchState(store, { clusterId, topicName, consumers: null, consumersLoading: false });
      if (store.tab() === 'consumers') {
        void loadConsumers();
      }
      patchState(store, { loading: true, error: null });
      try {
        const detail = await firstValueFrom(topics.get(clusterId, topicName));
        if (ticket === detailTicket) {
          patchState(store, { detail, loading: false });
        }
      } catch (failure) {
        if (ticket === detailTicket) {
          const missing = failure instanceof HttpErrorResponse && failure.status === 404;
          patchState(store, { error: missing ? 'Topic not found.' : 'Could not load topic details.', loading: false });
        }
      }
    };

    const watchCopies = async (clusterId: string, topicName: string): Promise<void> => {
      stopCopyPoll();
      const generation = store.copyGeneration() + 1;
      patchState(store, { copy: null, copyGeneration: generation });
      let copies: TopicCopy[];
      try {
        copies = await firstValueFrom(topics.copiesInto(clusterId, topicName));
      } catch {
        return;
      }
      const latest = copies[0];
      if (generation !== store.copyGeneration() || !latest) {
        return;
      }
      const running = latest.state === COPY_RUNNING;
      if (running || finishedRecently(latest, Date.now())) {
        patchState(store, { copy: latest });
      }
      if (running) {
        pollCopy(clusterId, latest.id, generation);
      }
    };

    return {
      fetch,
      refreshQuietly,
      loadConsumers,
      watchCopies,
      pollCopy,
      stopCopyPoll,
      /** The view's start and every change of its inputs. */
      open(clusterId: string, topicName: string): void {
        void fetch(clusterId, topicName);
        void watchCopies(clusterId, topicName);
      },
      reload(): Promise<void> {
        return fetch(store.clusterId(), store.topicName());
      },
      showTab(tab: TopicTab): void {
        patchState(store, { tab });
        if (tab === 'consumers' && store.consumers() === null && !store.consumersLoading()) {
          void loadConsumers();
        }
      },
      async cancelCopy(): Promise<void> {
        const copy = store.copy();
        if (copy?.state !== COPY_RUNNING) {
          return;
        }
        const generation = store.copyGeneration();
        try {
          const cancelled = await firstValueFrom(topics.cancelCopy(store.clusterId(), copy.id));
          if (generation === store.copyGeneration()) {
            patchState(store, { copy: cancelled });
          }
        } catch {
          // The banner stays as it was and the poll goes on.
        }
      },
      dismissCopy(): void {
        patchState(store, { copy: null });
      },
      /** Renames the topic: the new topic's name as the agent gave it, or null when it refused. */
      async rename(newName: string): Promise<string | null> {
        try {
          const renamed = await firstValueFrom(topics.rename(store.clusterId(), store.topicName(), newName));
          return renamed.name;
        } catch {
          return null; // The interceptor's toast tells the reason.
        }
      },
      /** Deletes the topic; false when the agent refused. */
      async delete(): Promise<boolean> {
        try {
          await firstValueFrom(topics.delete(store.clusterId(), store.topicName()));
          return true;
        } catch {
          return false; // The interceptor's toast tells the reason.
        }
      },
      /** Ends the banner's work for good: nothing pending is applied and no poll starts again. */
      stopWatching(): void {
        stopCopyPoll();
        patchState(store, ({ copyGeneration }) => ({ copyGeneration: copyGeneration + 1 }));
      },
    };
  }),
  withHooks({
    onDestroy(store) {
      store.stopWatching();
    },
  }),
);
