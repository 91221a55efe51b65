import { getState, patchState, signalStoreFeature, withMethods, withState } from '@ngrx/signals';
import { Observable, firstValueFrom } from 'rxjs';
import { errorBody } from '../api/error-body';
import { Page } from '../api/page';
import { latestOnly } from './latest';

/** What every paged list holds for one cluster. */
export interface PagedListState<Item> {
  clusterId: string | null;
  items: Item[];
  total: number;
  page: number;
  size: number;
  search: string;
  loading: boolean;
  loaded: boolean;
  /** The agent's `error` reason of a refusal the view shows as its state (see `viewedErrors`); null otherwise. */
  refusal: string | null;
}

/** The request keys of one page. */
export interface PageQuery {
  page: number;
  size: number;
  search: string;
}

/** The calls a paged list makes; built in the store's injection context. */
export interface PagedListApi<Item, Filters extends object> {
  list(clusterId: string, query: PageQuery & Filters): Observable<Page<Item>>;
  remove(clusterId: string, key: string): Observable<unknown>;
}

export interface PagedListOptions<Item, Filters extends object> {
  pageSize: number;
  /** Filters beyond the search, with their values for a newly chosen cluster. */
  filters: Filters;
  /**
   * The agent's `error` reasons that are the list's state rather than a failure (a cluster without the feature):
   * the list empties and `refusal` names the reason, for the view's empty state.
   */
  viewedErrors?: readonly string[];
  /** The key a row is removed by. */
  key(item: Item): string;
  api(): PagedListApi<Item, Filters>;
}

/**
 * A list of one cluster, page by page: page, search and filters outlive the view for the same cluster and start
 * afresh for another. Only the newest request fills the list; a failed load keeps the rows (the interceptors have
 * told the user).
 */
export function withPagedList<Item, Filters extends object>(options: PagedListOptions<Item, Filters>) {
  const initial = (): PagedListState<Item> & Filters => ({
    clusterId: null,
    items: [],
    total: 0,
    page: 0,
    size: options.pageSize,
    search: '',
    loading: false,
    loaded: false,
    refusal: null,
    ...options.filters,
  });

  return signalStoreFeature(
    withState<PagedListState<Item> & Filters>(initial()),
    withMethods((store) => {
      const api = options.api();
      const loads = latestOnly();
      const state = () => getState(store) as PagedListState<Item> & Filters;

      function reload(): Promise<void> {
        const current = state();
        if (current.clusterId === null) {
          return Promise.resolve();
        }
        const filters = Object.fromEntries(Object.keys(options.filters).map((key) => [key, current[key as keyof Filters]])) as Filters;
        const query = { page: current.page, size: current.size, search: current.search, ...filters };
        patchState(store, { loading: true } as Partial<PagedListState<Item> & Filters>);
        return loads.run(api.list(current.clusterId, query), {
          next: (answer) =>
            patchState(store, {
              items: answer.content,
              total: answer.totalElements,
              loading: false,
              loaded: true,
              refusal: null,
            } as Partial<PagedListState<Item> & Filters>),
          error: (failure) => {
            const reason = errorBody(failure).error;
            patchState(
              store,
              (reason !== undefined && options.viewedErrors?.includes(reason)
                ? { items: [], total: 0, loading: false, loaded: true, refusal: reason }
                : { loading: false }) as Partial<PagedListState<Item> & Filters>,
            );
          },
        });
      }

      function removeLocal(key: string): void {
        const { items, total } = state();
        patchState(store, {
          items: items.filter((item) => options.key(item) !== key),
          total: Math.max(0, total - 1),
        } as Partial<PagedListState<Item> & Filters>);
      }

      return {
        reload,
        removeLocal,
        init(clusterId: string): Promise<void> {
          if (clusterId !== state().clusterId) {
            loads.cancel();
            patchState(store, { ...initial(), clusterId });
          }
          return reload();
        },
        setSearch(search: string): Promise<void> {
          patchState(store, { search, page: 0 } as Partial<PagedListState<Item> & Filters>);
          return reload();
        },
        setPage(page: number): Promise<void> {
          patchState(store, { page: Math.max(0, page) } as Partial<PagedListState<Item> & Filters>);
          return reload();
        },
        /** Changes filters beyond the search; back on the first page. */
        setFilters(filters: Partial<Filters>): Promise<void> {
          patchState(store, { ...filters, page: 0 } as Partial<PagedListState<Item> & Filters>);
          return reload();
        },
        /**
         * Deletes a row's item and drops the row without reloading; rejects when the agent refuses. A row of a
         * cluster the list has left meanwhile is not touched.
         */
        async remove(key: string): Promise<void> {
          const clusterId = state().clusterId;
          if (clusterId === null) {
            return;
          }
          await firstValueFrom(api.remove(clusterId, key));
          if (state().clusterId === clusterId) {
            removeLocal(key);
          }
        },
      };
    }),
  );
}
