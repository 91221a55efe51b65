import { computed, inject } from '@angular/core';
import { patchState, signalStore, withComputed, withMethods, withState } from '@ngrx/signals';
import { rxMethod } from '@ngrx/signals/rxjs-interop';
import { EMPTY, catchError, firstValueFrom, pipe, switchMap, tap } from 'rxjs';
import { errorMessage } from '../../shared/api/error-body';
import { Cluster, ClusterOverview, ConnectionTestResult } from '../cluster.model';
import { ClusterService } from '../cluster.service';
import { ClusterHealth } from '../../brokers/broker.model';
import { BrokerService } from '../../brokers/broker.service';

interface ClusterOverviewState {
  clusterId: string | null;
  cluster: Cluster | null;
  loading: boolean;
  overview: ClusterOverview | null;
  overviewError: string | null;
  testing: boolean;
  /** The partitions at risk, for the health card; null until read, or when it could not be. */
  health: ClusterHealth | null;
}

const initial: ClusterOverviewState = {
  clusterId: null,
  cluster: null,
  loading: false,
  overview: null,
  overviewError: null,
  testing: false,
  health: null,
};

/**
 * One cluster's saved record and live state, for the view that shows it (provided by that view). Only the
 * newest answer of each kind lands: opening another id, or a refresh, drops the request before it.
 */
export const ClusterOverviewStore = signalStore(
  withState<ClusterOverviewState>(initial),
  withComputed(({ cluster }) => ({
    hasFlags: computed(() => {
      const c = cluster();
      return !!c && (c.hasSaslCredentials || c.hasOauthCredentials || c.hasSslKeystore || c.hasSslTruststorePassword || c.hasSslKeyPassword);
    }),
  })),
  withMethods((store, clusters = inject(ClusterService), brokers = inject(BrokerService)) => {
    const fetchCluster = rxMethod<string>(
      pipe(
        switchMap((id) =>
          clusters.get(id).pipe(
            tap((cluster) => patchState(store, { cluster, loading: false })),
            catchError(() => {
              patchState(store, { loading: false });
              return EMPTY;
            }),
          ),
        ),
      ),
    );
    const fetchOverview = rxMethod<string>(
      pipe(
        tap(() => patchState(store, { overview: null, overviewError: null })),
        switchMap((id) =>
          clusters.overview(id).pipe(
            tap((overview) => patchState(store, { overview })),
            catchError((failure: unknown) => {
              patchState(store, { overviewError: errorMessage(failure, 'Could not reach the cluster.') });
              return EMPTY;
            }),
          ),
        ),
      ),
    );
    // Read beside the overview, never holding it up: every partition of a large cluster takes a while.
    const fetchHealth = rxMethod<string>(
      pipe(
        tap(() => patchState(store, { health: null })),
        switchMap((id) =>
          brokers.health(id).pipe(
            tap((health) => patchState(store, { health })),
            catchError(() => EMPTY),
          ),
        ),
      ),
    );
    const refresh = () => {
      const id = store.clusterId();
      if (id !== null) {
        fetchOverview(id);
        fetchHealth(id);
      }
    };
    return {
      open(id: string): void {
        patchState(store, { ...initial, clusterId: id, loading: true });
        fetchCluster(id);
        fetchOverview(id);
        fetchHealth(id);
      },
      refresh,
      /** Takes the record an edit saved, then asks for the live state on the new settings. */
      applySaved(cluster: Cluster): void {
        patchState(store, { cluster });
        refresh();
      },
      /** Tests the saved settings; a success refreshes the live state. Resolves to null when the request failed. */
      async test(): Promise<ConnectionTestResult | null> {
        const id = store.clusterId();
        if (id === null) {
          return null;
        }
        patchState(store, { testing: true });
        try {
          const result = await firstValueFrom(clusters.testExisting(id));
          if (result.success) {
            refresh();
          }
          return result;
        } catch {
          // The interceptor's toast tells the reason.
          return null;
        } finally {
          patchState(store, { testing: false });
        }
      },
    };
  }),
);
