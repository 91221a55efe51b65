import { HttpErrorResponse } from '@angular/common/http';
import { inject } from '@angular/core';
import { patchState, signalStore, withHooks, withMethods, withState } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';
import { latestOnly } from '../../shared/state/latest';
import { ConsumerGroupDetail, LagSample } from '../consumer-group.model';
import { ConsumerGroupService } from '../consumer-group.service';

export const AUTO_REFRESH_MS = 5000;

interface ConsumerGroupDetailState {
  clusterId: string | null;
  groupId: string | null;
  detail: ConsumerGroupDetail | null;
  /** The agent's lag samples, fetched after each detail. */
  lagSamples: LagSample[];
  /** A full fetch is under way: the page shows a spinner. */
  loading: boolean;
  /** A quiet fetch is under way: the page keeps showing the last detail. */
  refreshing: boolean;
  error: string | null;
  autoRefresh: boolean;
}

/** One group as the detail view shows it, with its auto-refresh; one instance per view. */
export const ConsumerGroupDetailStore = signalStore(
  withState<ConsumerGroupDetailState>({
    clusterId: null,
    groupId: null,
    detail: null,
    lagSamples: [],
    loading: true,
    refreshing: false,
    error: null,
    autoRefresh: false,
  }),
  withMethods((store, groups = inject(ConsumerGroupService)) => {
    let timer: ReturnType<typeof setInterval> | null = null;
    // Only the newest fetch may land: an answer for a group the view has left, or overtaken by a newer poll, is dropped.
    const loads = latestOnly();
    const samples = latestOnly();

    function stopTimer(): void {
      if (timer !== null) {
        clearInterval(timer);
        timer = null;
      }
    }

    function setAutoRefresh(on: boolean): void {
      patchState(store, { autoRefresh: on });
      stopTimer();
      if (on) {
        timer = setInterval(() => {
          // A poll never overtakes the previous one, nor the full fetch of a newly opened group.
          if (!store.refreshing() && !store.loading()) {
            void poll();
          }
        }, AUTO_REFRESH_MS);
      }
    }

    function fetch(clusterId: string, groupId: string, quiet: boolean): Promise<void> {
      const sameGroup = clusterId === store.clusterId() && groupId === store.groupId();
      patchState(store, {
        clusterId,
        groupId,
        ...(sameGroup ? {} : { detail: null, lagSamples: [] }),
        ...(quiet ? { refreshing: true } : { loading: true, refreshing: false, error: null }),
      });
      return loads.run(groups.get(clusterId, groupId), {
        // A poll that succeeds after a failed full fetch brings the page back.
        next: (detail) => {
          patchState(store, { detail, loading: false, refreshing: false, error: null });
          // This read was a sample for the charts: fetch the window it now ends.
          void samples.run(groups.lagHistory(clusterId, groupId), { next: ({ samples }) => patchState(store, { lagSamples: samples }) });
        },
        error: (failure) => {
          const missing = failure instanceof HttpErrorResponse && failure.status === 404;
          patchState(store, { loading: false, refreshing: false });
          if (!quiet) {
            patchState(store, { error: missing ? 'Consumer group not found.' : 'Could not load the consumer group.' });
          }
          if (missing) {
            setAutoRefresh(false);
          }
        },
      });
    }

    /** The group the view shows, or null before the first fetch. */
    function shown(): { clusterId: string; groupId: string } | null {
      const clusterId = store.clusterId();
      const groupId = store.groupId();
      return clusterId === null || groupId === null ? null : { clusterId, groupId };
    }

    async function poll(): Promise<void> {
      const group = shown();
      if (group !== null) {
        await fetch(group.clusterId, group.groupId, true);
      }
    }

    return {
      fetch,
      setAutoRefresh,
      stopTimer,
      /** Fetches the group again, quietly when it is already shown. */
      async reload(): Promise<void> {
        const group = shown();
        if (group !== null) {
          await fetch(group.clusterId, group.groupId, store.detail() !== null);
        }
      },
      /** Rejects when the agent refuses (the interceptor has shown why). */
      async deleteGroup(): Promise<void> {
        const group = shown();
        if (group !== null) {
          await firstValueFrom(groups.delete(group.clusterId, group.groupId));
        }
      },
      /** Rejects when the agent refuses; the caller reloads on success. */
      async deleteOffsets(topic: string): Promise<void> {
        const group = shown();
        if (group !== null) {
          await firstValueFrom(groups.deleteOffsets(group.clusterId, group.groupId, topic));
        }
      },
    };
  }),
  withHooks({
    onDestroy(store) {
      store.stopTimer();
    },
  }),
);
