import { inject } from '@angular/core';
import { patchState, signalStore, withHooks, withMethods, withState } from '@ngrx/signals';
import { firstValueFrom, map } from 'rxjs';
import { errorMessage } from '../../shared/api/error-body';
import { BrokerService } from '../broker.service';
import { CancelResult, MoveTarget, PartitionRef, ReassignmentInProgress } from '../broker.model';
import { Loaded, initialRead, latestRead } from '../brokers.store';

/** Moves in progress are asked for again this long after each answer. */
export const MOVES_POLL_MS = 2000;

interface ReassignmentState extends Loaded<ReassignmentInProgress[]> {
  clusterId: string;
  /** The broker the plan empties, and the plan, shown before it is started. */
  planFor: number | null;
  plan: MoveTarget[] | null;
  planError: string | null;
  busy: boolean;
}

/** The reassignment page: the moves in progress (followed while there are any), a plan, starting and cancelling. */
export const ReassignmentStore = signalStore(
  withState<ReassignmentState>({ ...initialRead, clusterId: '', planFor: null, plan: null, planError: null, busy: false }),
  withMethods((store, brokers = inject(BrokerService)) => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const read = latestRead<ReassignmentInProgress[], string>(
      store,
      (id) =>
        brokers.reassignments(id).pipe(
          map((answer) => {
            follow(answer.reassignments.length > 0);
            return answer.reassignments;
          }),
        ),
      'Could not read the moves in progress.',
    );
    const follow = (running: boolean): void => {
      if (timer !== null) {
        clearTimeout(timer);
      }
      timer = running ? setTimeout(() => read(store.clusterId()), MOVES_POLL_MS) : null;
    };
    /** Runs a write; null when it failed, the interceptor's toast telling why. */
    const write = async <T>(call: () => Promise<T>): Promise<T | null> => {
      patchState(store, { busy: true });
      try {
        return await call();
      } catch {
        return null;
      } finally {
        patchState(store, { busy: false });
      }
    };
    return {
      open(clusterId: string): void {
        patchState(store, { clusterId, value: null, plan: null, planFor: null, planError: null });
        read(clusterId);
      },
      reload: () => read(store.clusterId()),
      async planMoveOff(brokerId: number): Promise<void> {
        patchState(store, { planFor: brokerId, plan: null, planError: null, busy: true });
        try {
          const answer = await firstValueFrom(brokers.planMoveOff(store.clusterId(), brokerId));
          if (store.planFor() === brokerId) {
            patchState(store, { plan: answer.partitions });
          }
        } catch (failure) {
          patchState(store, { planError: errorMessage(failure, 'Could not plan the moves.') });
        } finally {
          patchState(store, { busy: false });
        }
      },
      dropPlan: () => patchState(store, { plan: null, planFor: null, planError: null }),
      /** Starts the plan shown; true when the cluster took it. */
      async startPlan(throttle: number | null): Promise<boolean> {
        const plan = store.plan();
        if (!plan || plan.length === 0) {
          return false;
        }
        const answer = await write(() => firstValueFrom(brokers.startMoves(store.clusterId(), plan, throttle)));
        if (answer === null) {
          return false;
        }
        patchState(store, { plan: null, planFor: null, value: answer.reassignments });
        follow(answer.reassignments.length > 0);
        return true;
      },
      async cancel(partitions: PartitionRef[]): Promise<CancelResult[] | null> {
        const answer = await write(() => firstValueFrom(brokers.cancelMoves(store.clusterId(), partitions)));
        read(store.clusterId());
        return answer?.results ?? null;
      },
      stop: () => follow(false),
    };
  }),
  withHooks({ onDestroy: (store) => store.stop() }),
);
