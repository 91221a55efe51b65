import { inject } from '@angular/core';
import { signalStore, withMethods } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import { withClusterLoad } from '../../shared/state/cluster-load';
import { ScramMechanism, ScramUser } from '../security.model';
import { SecurityService } from '../security.service';

/**
 * The SCRAM users of one cluster. Writes reject with the agent's refusal, which the interceptors have already shown.
 * Provided by the view, so it ends with it.
 */
export const ScramUserStore = signalStore(
  withClusterLoad({
    initial: { users: [] as ScramUser[] },
    request: (security = inject(SecurityService)) => (clusterId: string) => security.scramUsers(clusterId),
    apply: (users: ScramUser[]) => ({ users }),
  }),
  withMethods((store, security = inject(SecurityService)) => ({
    /** A new user, or another password for one listed. */
    async save(user: string, mechanism: ScramMechanism, iterations: number, password: string): Promise<void> {
      await firstValueFrom(security.upsertScramUser(store.cluster(), user, mechanism, iterations, password));
      await store.reload();
    },
    async remove(user: string): Promise<void> {
      await firstValueFrom(security.deleteScramUser(store.cluster(), user));
      await store.reload();
    },
  })),
);
