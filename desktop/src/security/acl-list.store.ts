import { inject } from '@angular/core';
import { signalStore, withMethods } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import { withPagedList } from '../shared/state/paged-list';
import { AclBinding, AclFilter, NO_AUTHORIZER, NO_FILTER } from './security.model';
import { SecurityService } from './security.service';

export const ACL_PAGE_SIZE = 50;

/**
 * The ACL bindings of one cluster, filtered and page by page. A row's key is the binding itself, as JSON: a delete
 * sends it whole as the filter, so that exactly that binding goes. A cluster without an authorizer is the list's
 * `refusal`, for the view's empty state.
 */
export const AclListStore = signalStore(
  { providedIn: 'root' },
  withPagedList({
    pageSize: ACL_PAGE_SIZE,
    filters: NO_FILTER as AclFilter,
    viewedErrors: [NO_AUTHORIZER],
    key: (binding: AclBinding) => JSON.stringify(binding),
    api: (security = inject(SecurityService)) => ({
      list: (clusterId, { page, size, search, ...filter }) => security.listAcls(clusterId, filter, page, size, search),
      remove: (clusterId, key) => security.deleteAcls(clusterId, [JSON.parse(key) as AclBinding], false),
    }),
  }),
  withMethods((store, security = inject(SecurityService)) => ({
    /** Creates the bindings, then shows the list again; rejects when the agent refuses. */
    async create(bindings: AclBinding[]): Promise<void> {
      const clusterId = store.clusterId();
      if (clusterId === null) return;
      await firstValueFrom(security.createAcls(clusterId, bindings));
      await store.reload();
    },
  })),
);
