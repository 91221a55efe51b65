import { inject } from '@angular/core';
import { patchState, signalStore, withMethods, withState } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import { errorBody } from '../app/agent/error-body';
import { AclBinding, AclFilter, NO_AUTHORIZER, NO_FILTER } from './security.model';
import { SecurityService } from './security.service';

export const ACL_PAGE_SIZE = 50;

interface AclListState {
  clusterId: string | null;
  items: AclBinding[];
  total: number;
  page: number;
  size: number;
  filter: AclFilter;
  loading: boolean;
  loaded: boolean;
  /** The cluster has no authorizer: the view's empty state says so. */
  noAuthorizer: boolean;
}

const initialState: AclListState = {
  clusterId: null,
  items: [],
  total: 0,
  page: 0,
  size: ACL_PAGE_SIZE,
  filter: NO_FILTER,
  loading: false,
  loaded: false,
  noAuthorizer: false,
};

/** The ACL bindings of one cluster, filtered and page by page; it owns the view's reads and writes. */
export const AclListStore = signalStore(
  { providedIn: 'root' },
  withState<AclListState>(initialState),
  withMethods((store, security = inject(SecurityService)) => {
    // Only the newest request may fill the list.
    let latest = 0;

    async function load(): Promise<void> {
      const clusterId = store.clusterId();
      if (clusterId === null) {
        return;
      }
      const ticket = ++latest;
      patchState(store, { loading: true });
      try {
        const answer = await firstValueFrom(security.listAcls(clusterId, store.filter(), store.page(), store.size()));
        if (ticket === latest) {
          patchState(store, {
            items: answer.content,
            total: answer.totalElements,
            loading: false,
            loaded: true,
            noAuthorizer: false,
          });
        }
      } catch (failure) {
        if (ticket === latest) {
          const noAuthorizer = errorBody(failure).error === NO_AUTHORIZER;
          patchState(store, noAuthorizer
            ? { items: [], total: 0, loading: false, loaded: true, noAuthorizer }
            : { loading: false });
        }
      }
    }

    return {
      init(clusterId: string): Promise<void> {
        if (clusterId !== store.clusterId()) {
          patchState(store, { ...initialState, clusterId });
        }
        return load();
      },
      reload: load,
      setFilter(filter: AclFilter): Promise<void> {
        patchState(store, { filter, page: 0 });
        return load();
      },
      setPage(page: number): Promise<void> {
        patchState(store, { page: Math.max(0, page) });
        return load();
      },
      /** Creates the bindings, then shows the list again; rejects when the agent refuses. */
      async create(bindings: AclBinding[]): Promise<void> {
        const clusterId = store.clusterId();
        if (clusterId === null) return;
        await firstValueFrom(security.createAcls(clusterId, bindings));
        await load();
      },
      /** Deletes exactly this binding (every field given, so nothing else matches); rejects when refused. */
      async remove(binding: AclBinding): Promise<void> {
        const clusterId = store.clusterId();
        if (clusterId === null) return;
        await firstValueFrom(security.deleteAcls(clusterId, [binding], false));
        await load();
      },
    };
  }),
);
