import { HttpErrorResponse } from '@angular/common/http';
import { computed, inject } from '@angular/core';
import { patchState, signalStore, withComputed, withMethods, withState } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import { TopicConsumerGroups } from '../../consumer-groups/consumer-group.model';
import { ConsumerGroupService } from '../../consumer-groups/consumer-group.service';
import { latestOnly } from '../../shared/state/latest';
import { TopicDetail } from '../topic.model';
import { TopicService } from '../topic.service';
import { maxMessages } from './partition-lanes';

export type TopicTab = 'partitions' | 'config' | 'consumers' | 'access';

interface TopicDetailState {
  clusterId: string;
  topicName: string;
  detail: TopicDetail | null;
  loading: boolean;
  error: string | null;
  tab: TopicTab;
  consumers: TopicConsumerGroups | null;
  consumersLoading: boolean;
}

/** One topic's page: the topic and its consumer groups. Provided by the view, so it ends with it. */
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
  }),
  withComputed(({ detail }) => ({
    maxMessages: computed(() => maxMessages(detail()?.partitions)),
  })),
  withMethods((store, topics = inject(TopicService), groups = inject(ConsumerGroupService)) => {
    // Each drops its older request; a full load also drops a pending quiet refresh and group load.
    const loads = latestOnly();
    const quietLoads = latestOnly();
    const groupLoads = latestOnly();

    const refreshQuietly = (): Promise<void> =>
      // The interceptor's toast is all on failure; the page stays as it was.
      quietLoads.run(topics.get(store.clusterId(), store.topicName()), { next: (detail) => patchState(store, { detail }) });

    const loadConsumers = (): Promise<void> => {
      patchState(store, { consumersLoading: true });
      return groupLoads.run(groups.forTopic(store.clusterId(), store.topicName()), {
        next: (consumers) => patchState(store, { consumers, consumersLoading: false }),
        error: () => patchState(store, { consumersLoading: false }),
      });
    };

    const fetch = (clusterId: string, topicName: string): Promise<void> => {
      quietLoads.cancel();
      groupLoads.cancel();
      patchState(store, { clusterId, topicName, consumers: null, consumersLoading: false });
      if (store.tab() === 'consumers') {
        void loadConsumers();
      }
      patchState(store, { loading: true, error: null });
      return loads.run(topics.get(clusterId, topicName), {
        next: (detail) => patchState(store, { detail, loading: false }),
        error: (failure) => {
          const missing = failure instanceof HttpErrorResponse && failure.status === 404;
          patchState(store, { error: missing ? 'Topic not found.' : 'Could not load topic details.', loading: false });
        },
      });
    };

    return {
      fetch,
      refreshQuietly,
      loadConsumers,
      /** The view's start and every change of its inputs. */
      open(clusterId: string, topicName: string): void {
        void fetch(clusterId, topicName);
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
    };
  }),
);
