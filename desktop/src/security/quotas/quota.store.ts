import { inject } from '@angular/core';
import { getState, patchState, signalStore, withMethods, withState } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import { latestOnly } from '../../shared/state/latest';
import { QUOTA_NAMES, Quota, QuotaEntity } from '../security.model';

import { SecurityService } from '../security.service';

/** One row's inputs: the text of each quota, '' for none. */
export type QuotaDrafts = Record<string, string>;

interface QuotaState {
  clusterId: string | null;
  quotas: Quota[];
  /** What is typed in each row, by the row's index in `quotas`. */
  drafts: QuotaDrafts[];
  loading: boolean;
  loaded: boolean;
  /** The row being saved, if any. */
  saving: number | null;
}

const initialState: QuotaState = { clusterId: null, quotas: [], drafts: [], loading: false, loaded: false, saving: null };

export function draftsOf(values: Record<string, number>): QuotaDrafts {
  return Object.fromEntries(QUOTA_NAMES.map((n) => [n, values[n] === undefined ? '' : String(values[n])]));
}

/**
 * The quotas of one cluster, each row with what is typed in it. Only the newest load lands, and a save's answer lands
 * only while its cluster is still the one shown; a failed load keeps the rows, a failed save keeps the typed values.
 * Provided by the view, so it ends with it.
 */
export const QuotaStore = signalStore(
  withState(initialState),
  withMethods((store, security = inject(SecurityService)) => {
    const loads = latestOnly();
    const cluster = () => {
      const { clusterId } = getState(store);
      if (clusterId === null) throw new Error('No cluster is open.');
      return clusterId;
    };

    function reload(): Promise<void> {
      patchState(store, { loading: true });
      return loads.run(security.quotas(cluster()), {
        next: (quotas) => patchState(store, { quotas, drafts: quotas.map((q) => draftsOf(q.values)), loading: false, loaded: true }),
        error: () => patchState(store, { loading: false }),
      });
    }

    return {
      reload,
      open(clusterId: string): Promise<void> {
        if (store.clusterId() !== clusterId) {
          loads.cancel();
          patchState(store, { ...initialState, clusterId });
        }
        return reload();
      },
      edit(row: number, name: string, text: string): void {
        patchState(store, { drafts: store.drafts().map((d, i) => (i === row ? { ...d, [name]: text } : d)) });
      },
      /** A new entity starts as a row of its own; its quotas are typed in that row. */
      add(entity: QuotaEntity): void {
        patchState(store, { quotas: [...store.quotas(), { entity, values: {} }], drafts: [...store.drafts(), draftsOf({})] });
      },
      /** Sets and removes quotas of one row; rejects when the agent refuses. */
      async alter(row: number, set: Record<string, number>, remove: string[]): Promise<Quota> {
        const clusterId = cluster();
        const entity = store.quotas()[row].entity;
        patchState(store, { saving: row });
        try {
          const now = await firstValueFrom(security.alterQuota(clusterId, entity, set, remove));
          if (store.clusterId() === clusterId) {
            patchState(store, {
              quotas: store.quotas().map((q, i) => (i === row ? now : q)),
              drafts: store.drafts().map((d, i) => (i === row ? draftsOf(now.values) : d)),
            });
          }
          return now;
        } finally {
          patchState(store, { saving: null });
        }
      },
    };
  }),
);
