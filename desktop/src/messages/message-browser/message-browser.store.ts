import { HttpErrorResponse } from '@angular/common/http';
import { inject } from '@angular/core';
import { patchState, signalStore, withHooks, withMethods, withState } from '@ngrx/signals';
import { withChecked } from '../../shared/state/checked';
import { latestOnly } from '../../shared/state/latest';
import { ToastService } from '../../shared/toast/toast.service';
import { BrowseQuery, LiveTailHandle, MessageRecord, recordId } from '../message.model';
import { MessageService } from '../message.service';

/** The most records a live tail keeps on screen; the oldest fall off. */
export const LIVE_RECORD_LIMIT = 500;

interface MessageBrowserState {
  /** Newest first. */
  records: MessageRecord[];
  selected: MessageRecord | null;
  loading: boolean;
  truncated: boolean;
  loadedOnce: boolean;
  live: boolean;
  /** A live tail that still runs but does not change the list; what arrives meanwhile waits in `held`. */
  paused: boolean;
  /** Records that arrived while paused, newest first. */
  held: MessageRecord[];
  /** How many records of this live tail fell off past the newest 500. */
  dropped: number;
}

const initialState: MessageBrowserState = {
  records: [],
  selected: null,
  loading: false,
  truncated: false,
  loadedOnce: false,
  live: false,
  paused: false,
  held: [],
  dropped: 0,
};

/** `incoming` (newest first) in front of `records`, cut to the newest 500, and how many fell off. */
export function keepNewest(incoming: MessageRecord[], records: MessageRecord[]): { records: MessageRecord[]; fellOff: number } {
  const next = [...incoming, ...records];
  const fellOff = Math.max(0, next.length - LIVE_RECORD_LIMIT);
  next.length -= fellOff;
  return { records: next, fellOff };
}

/** One topic's records on screen, from a bounded read or a live tail. Provided by the view, so it ends with it. */
export const MessageBrowserStore = signalStore(
  withState(initialState),
  withChecked<MessageRecord>(recordId),
  withMethods((store, messages = inject(MessageService), toasts = inject(ToastService)) => {
    let tail: LiveTailHandle | null = null;
    // The newest read; an answer for a topic the view has since left is dropped.
    const reads = latestOnly();

    const stopLive = (): void => {
      tail?.stop();
      tail = null;
      patchState(store, { live: false, paused: false, held: [] });
    };

    const receive = (record: MessageRecord): void => {
      if (store.paused()) {
        patchState(store, ({ held, dropped }) => {
          const kept = keepNewest([record], held);
          return { held: kept.records, dropped: dropped + kept.fellOff };
        });
        return;
      }
      patchState(store, ({ records, selected, dropped }) => {
        const kept = keepNewest([record], records);
        return { records: kept.records, selected: selected ?? record, dropped: dropped + kept.fellOff };
      });
    };

    return {
      stopLive,

      /** A new topic: no stream, no records, and no answer of an earlier read lands. */
      reset(): void {
        stopLive();
        reads.cancel();
        store.clearChecked();
        // "limit reached" goes with the records it described.
        patchState(store, { records: [], selected: null, loading: false, loadedOnce: false, truncated: false, dropped: 0 });
      },

      load(clusterId: string, topicName: string, query: BrowseQuery): Promise<void> {
        if (store.live()) {
          stopLive();
        }
        // The boxes went with the query that showed them.
        store.clearChecked();
        patchState(store, { loading: true });
        return reads.run(messages.browse(clusterId, topicName, query), {
          next: (result) => {
            const records = [...result.records].reverse();
            patchState(store, { records, truncated: result.truncated, selected: records[0] ?? null, loading: false, loadedOnce: true });
          },
          error: (failure) => {
            // The interceptors have shown the general toast; the records on screen stay.
            patchState(store, { loading: false, loadedOnce: true });
            if (failure instanceof HttpErrorResponse && failure.status === 404) {
              toasts.error('Topic not found');
            }
          },
        });
      },

      startLive(clusterId: string, topicName: string, partition: number | null): void {
        if (tail) {
          return;
        }
        store.clearChecked();
        patchState(store, { records: [], selected: null, truncated: false, live: true, paused: false, held: [], dropped: 0 });
        tail = messages.liveTail(clusterId, topicName, partition, receive, (message) => {
          toasts.error('Live tail stopped', message);
          stopLive();
        });
      },

      /** Holds the list still while the stream stays open; resuming puts what arrived meanwhile in front. */
      togglePause(): void {
        if (!store.live()) {
          return;
        }
        if (!store.paused()) {
          patchState(store, { paused: true });
          return;
        }
        patchState(store, ({ held, records, selected, dropped }) => {
          const kept = keepNewest(held, records);
          return { records: kept.records, held: [], paused: false, selected: selected ?? kept.records[0] ?? null, dropped: dropped + kept.fellOff };
        });
      },

      select(record: MessageRecord): void {
        patchState(store, { selected: record });
      },
    };
  }),
  withHooks({
    onDestroy(store) {
      store.stopLive();
    },
  }),
);
