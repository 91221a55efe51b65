import { inject } from '@angular/core';
import { getState, patchState, signalStore, withMethods, withState } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import { latestOnly } from '../../shared/state/latest';
import { ScramMechanism, ScramUser } from '../security.model';
import { SecurityService } from '../security.service';

interface ScramUserState {
  clusterId: string | null;
  users: ScramUser[];
  loading: boolean;
  loaded: boolean;
}

const initialState: ScramUserState = { clusterId: null, users: [], loading: false, loaded: false };

/**
 * The SCRAM users of one cluster. Only the newest load lands, so another cluster's late answer never shows; a failed
 * load keeps the rows (the interceptors have told why). Writes reject with the agent's refusal, already shown.
 * Provided by the view, so it ends with it.
 */
export const ScramUserStore = signalStore(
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
      return loads.run(security.scramUsers(cluster()), {
        next: (users) => patchState(store, { users, loading: false, loaded: true }),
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
      /** A new user, or another password for one listed. */
      async save(user: string, mechanism: ScramMechanism, iterations: number, password: string): Promise<void> {
        await firstValueFrom(security.upsertScramUser(cluster(), user, mechanism, iterations, password));
        await reload();
      },
      async remove(user: string): Promise<void> {
        await firstValueFrom(security.deleteScramUser(cluster(), user));
        await reload();
      },
    };
  }),
);
