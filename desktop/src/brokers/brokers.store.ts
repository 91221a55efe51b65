import { computed, inject } from '@angular/core';
import { WritableStateSource, patchState, signalStore, withComputed, withMethods, withState } from '@ngrx/signals';
import { rxMethod } from '@ngrx/signals/rxjs-interop';
import { EMPTY, Observable, catchError, firstValueFrom, pipe, switchMap, tap } from 'rxjs';
import { errorMessage } from '../shared/api/error-body';
import { brokerRows } from './broker-bars';
import { BrokerConfig, BrokerList, ClusterHealth, ElectResult } from './broker.model';
import { BrokerService } from './broker.service';

export interface Loaded<T> {
  value: T | null;
  loading: boolean;
  error: string | null;
}

/**
 * A store's one read: the newest request wins (switchMap drops the one before), the value stays on screen
 * while a reload runs, and a failure is kept as a sentence.
 */
export function latestRead<T, K>(
  store: WritableStateSource<Loaded<T>>,
  fetch: (key: K) => Observable<T>,
  fallback: string,
): (key: K) => void {
  return rxMethod<K>(
    pipe(
      tap(() => patchState(store, { loading: true, error: null })),
      switchMap((key) =>
        fetch(key).pipe(
          tap((value) => patchState(store, { value, loading: false })),
          catchError((failure: unknown) => {
            patchState(store, { loading: false, error: errorMessage(failure, fallback) });
            return EMPTY;
          }),
        ),
      ),
    ),
  );
}

export const initialRead = { value: null, loading: true, error: null };

/** The brokers view's list; provided by the view. */
export const BrokerListStore = signalStore(
  withState<Loaded<BrokerList> & { clusterId: string }>({ ...initialRead, clusterId: '' }),
  withComputed(({ value }) => ({ rows: computed(() => brokerRows(value()?.brokers ?? [])) })),
  withMethods((store, brokers = inject(BrokerService)) => {
    const read = latestRead<BrokerList, string>(store, (id) => brokers.list(id), 'Could not read the brokers.');
    return {
      open(clusterId: string): void {
        patchState(store, { clusterId, value: null });
        read(clusterId);
      },
      reload: () => read(store.clusterId()),
    };
  }),
);

/** One broker's configuration, or the cluster-wide default; provided by the view. */
export const BrokerConfigStore = signalStore(
  withState<Loaded<BrokerConfig> & { clusterId: string; brokerId: string }>({ ...initialRead, clusterId: '', brokerId: '' }),
  withMethods((store, brokers = inject(BrokerService)) => {
    const read = latestRead<BrokerConfig, [string, string]>(store, ([c, b]) => brokers.config(c, b),
      'Could not read the configuration.');
    return {
      open(clusterId: string, brokerId: string): void {
        patchState(store, { clusterId, brokerId, value: null });
        read([clusterId, brokerId]);
      },
      reload: () => read([store.clusterId(), store.brokerId()]),
      apply: (request: { set: Record<string, string>; reset: string[] }) =>
        brokers.updateConfig(store.clusterId(), store.brokerId(), request),
    };
  }),
);

/** The health page: the partitions at risk, and preferred elections for those led by another replica. */
export const HealthStore = signalStore(
  withState<Loaded<ClusterHealth> & { clusterId: string; electing: boolean }>({ ...initialRead, clusterId: '', electing: false }),
  withComputed(({ value }) => ({ notPreferred: computed(() => value()?.notPreferredLeader ?? []) })),
  withMethods((store, brokers = inject(BrokerService)) => {
    const read = latestRead<ClusterHealth, string>(store, (id) => brokers.health(id), 'Could not read the cluster health.');
    return {
      open(clusterId: string): void {
        patchState(store, { clusterId, value: null });
        read(clusterId);
      },
      reload: () => read(store.clusterId()),
      /** Elects the preferred leader of every partition listed without it; null when the request failed. */
      async electPreferred(): Promise<ElectResult[] | null> {
        const partitions = store.notPreferred().map(({ topic, partition }) => ({ topic, partition }));
        if (partitions.length === 0 || store.electing()) {
          return null;
        }
        patchState(store, { electing: true });
        try {
          const answer = await firstValueFrom(brokers.electPreferred(store.clusterId(), partitions));
          read(store.clusterId());
          return answer.results;
        } catch {
          // The interceptor's toast tells the reason.
          return null;
        } finally {
          patchState(store, { electing: false });
        }
      },
    };
  }),
);
