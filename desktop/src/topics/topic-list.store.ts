import { inject } from '@angular/core';
import { signalStore, withMethods } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import { withPagedList } from '../shared/state/paged-list';
import { TopicSummary } from './topic.model';
import { TopicService } from './topic.service';

export const TOPIC_PAGE_SIZE = 50;

/** The topic list of one cluster; one instance for the run, so page, search and switch outlive the view. */
export const TopicListStore = signalStore(
  { providedIn: 'root' },
  withPagedList({
    pageSize: TOPIC_PAGE_SIZE,
    filters: { includeInternal: false },
    key: (topic: TopicSummary) => topic.name,
    api: (topics = inject(TopicService)) => ({
      list: (clusterId, { search, includeInternal, page, size }) => topics.list(clusterId, search, includeInternal, page, size),
      remove: (clusterId, name) => topics.delete(clusterId, name),
    }),
  }),
  withMethods((store, topics = inject(TopicService)) => ({
    toggleInternal(): Promise<void> {
      return store.setFilters({ includeInternal: !store.includeInternal() });
    },
    /** Renames the topic and reloads the page; rejects when the agent refuses. */
    async rename(name: string, newName: string, copyMessages = false): Promise<void> {
      const clusterId = store.clusterId();
      if (clusterId === null) {
        return;
      }
      await firstValueFrom(topics.rename(clusterId, name, newName, copyMessages));
      if (store.clusterId() === clusterId) {
        void store.reload();
      }
    },
  })),
);
