import { inject } from '@angular/core';
import { signalStore } from '@ngrx/signals';
import { withPagedList } from '../shared/state/paged-list';
import { ConsumerGroupSummary } from './consumer-group.model';
import { ConsumerGroupService } from './consumer-group.service';

export const GROUP_PAGE_SIZE = 50;

/** The groups of one cluster, page by page; one instance for the run, so page and search outlive the view. */
export const ConsumerGroupListStore = signalStore(
  { providedIn: 'root' },
  withPagedList({
    pageSize: GROUP_PAGE_SIZE,
    filters: {},
    key: (group: ConsumerGroupSummary) => group.groupId,
    api: (groups = inject(ConsumerGroupService)) => ({
      list: (clusterId, { search, page, size }) => groups.list(clusterId, search, page, size),
      remove: (clusterId, groupId) => groups.delete(clusterId, groupId),
    }),
  }),
);
