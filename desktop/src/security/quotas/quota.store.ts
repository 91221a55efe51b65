import { inject } from '@angular/core';
import { patchState, signalStore, withMethods } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import { withClusterLoad } from '../../shared/state/cluster-load';
import { QUOTA_NAMES, Quota, QuotaEntity } from '../security.model';
import { SecurityService } from '../security.service';

/** One row's inputs: the text of each quota, '' for none. */
export type QuotaDrafts = Record<string, string>;

export function draftsOf(values: Record<string, number>): QuotaDrafts {
  return Object.fromEntries(QUOTA_NAMES.map((n) => [n, values[n] === undefined ? '' : String(values[n])]));
}

/**
 * The quotas of one cluster, each row with what is typed in it (`drafts`, by the row's index). A save's answer lands
 * only while its cluster is still the one shown; a failed save keeps the typed values. Provided by the view, so it
 * ends with it.
 */
export const QuotaStore = signalStore(
  withClusterLoad({
    initial: { quotas: [] as Quota[], drafts: [] as QuotaDrafts[], saving: null as number | null },
    request: (security = inject(SecurityService)) => (clusterId: string) => security.quotas(clusterId),
    apply: (quotas: Quota[]) => ({ quotas, drafts: quotas.map((q) => draftsOf(q.values)) }),
  }),
  withMethods((store, security = inject(SecurityService)) => ({
    edit(row: number, name: string, text: string): void {
      patchState(store, { drafts: store.drafts().map((d, i) => (i === row ? { ...d, [name]: text } : d)) });
    },
    /** A new entity starts as a row of its own; its quotas are typed in that row. */
    add(entity: QuotaEntity): void {
      patchState(store, { quotas: [...store.quotas(), { entity, values: {} }], drafts: [...store.drafts(), draftsOf({})] });
    },
    /** Sets and removes quotas of one row; rejects when the agent refuses. */
    async alter(row: number, set: Record<string, number>, remove: string[]): Promise<Quota> {
      const clusterId = store.cluster();
      patchState(store, { saving: row });
      try {
        const now = await firstValueFrom(security.alterQuota(clusterId, store.quotas()[row].entity, set, remove));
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
  })),
);
