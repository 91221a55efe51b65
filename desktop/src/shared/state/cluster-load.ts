import { getState, patchState, signalStoreFeature, withMethods, withState } from '@ngrx/signals';
import { Observable } from 'rxjs';
import { latestOnly } from './latest';

/** What a view of one cluster holds besides its own data. */
export interface ClusterLoadState {
  clusterId: string | null;
  loading: boolean;
  loaded: boolean;
}

export interface ClusterLoadOptions<Answer, Data extends object> {
  /** The view's data for a newly chosen cluster. */
  initial: Data;
  /** The request of one load; built in the store's injection context. */
  request(): (clusterId: string) => Observable<Answer>;
  /** The data an answer gives. */
  apply(answer: Answer): Partial<Data>;
}

/**
 * The data of one cluster, loaded whole: only the newest load lands, so another cluster's late answer never shows,
 * and a failed load keeps what is shown (the interceptors have told why). `cluster()` is the cluster open, for
 * writes; it throws when none is.
 */
export function withClusterLoad<Answer, Data extends object>(options: ClusterLoadOptions<Answer, Data>) {
  const initial = (): ClusterLoadState & Data => ({ clusterId: null, loading: false, loaded: false, ...options.initial });
  return signalStoreFeature(
    withState<ClusterLoadState & Data>(initial()),
    withMethods((store) => {
      const request = options.request();
      const loads = latestOnly();
      const cluster = (): string => {
        const { clusterId } = getState(store) as ClusterLoadState;
        if (clusterId === null) throw new Error('No cluster is open.');
        return clusterId;
      };

      function reload(): Promise<void> {
        patchState(store, { loading: true } as Partial<ClusterLoadState & Data>);
        return loads.run(request(cluster()), {
          next: (answer) => patchState(store, { ...options.apply(answer), loading: false, loaded: true } as Partial<ClusterLoadState & Data>),
          error: () => patchState(store, { loading: false } as Partial<ClusterLoadState & Data>),
        });
      }

      return {
        cluster,
        reload,
        open(clusterId: string): Promise<void> {
          if ((getState(store) as ClusterLoadState).clusterId !== clusterId) {
            loads.cancel();
            patchState(store, { ...initial(), clusterId });
          }
          return reload();
        },
      };
    }),
  );
}
