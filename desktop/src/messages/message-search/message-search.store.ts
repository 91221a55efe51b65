import { computed, inject } from '@angular/core';
import { patchState, signalStore, withComputed, withHooks, withMethods, withState } from '@ngrx/signals';
import { withChecked } from '../../shared/state/checked';
import { LiveTailHandle, MessageRecord, RecordChoice, SearchEnd, SearchProgress, SearchQuery, recordId } from '../message.model';
import { MessageService } from '../message.service';
import { noMatchSentence, recordQuery, scanFraction } from '../search-query';

export type SearchStatus = 'idle' | 'running' | 'ended' | 'failed';

interface SearchState {
  status: SearchStatus;
  /** In the order they arrived; the agent sends at most the query's limit (10,000). */
  matches: MessageRecord[];
  selected: MessageRecord | null;
  progress: SearchProgress | null;
  end: SearchEnd | null;
  /** The agent's sentence for a refused search (under the field it names) or one that failed on the way. */
  refusal: string | null;
  failure: string | null;
  /** The search on screen, for the sentence of an empty result. */
  topicName: string;
  query: SearchQuery | null;
  /** "Select all matches": the search itself is what is chosen, not the boxes on screen. */
  allMatches: boolean;
}

const initialState: SearchState = {
  status: 'idle',
  matches: [],
  selected: null,
  progress: null,
  end: null,
  refusal: null,
  failure: null,
  topicName: '',
  query: null,
  allMatches: false,
};

/** One search of a topic: its stream, its matches as they arrive, its progress and how it ended. Provided by the view. */
export const MessageSearchStore = signalStore(
  withState(initialState),
  withChecked<MessageRecord>(recordId),
  withComputed((store) => ({
    /**
     * How many records every match of the search is: known once the scan read its whole range; a search that
     * stopped at its limit (or was stopped) has more matches than it showed.
     */
    matchCount: computed(() => (store.end() === 'END_OF_RANGE' ? store.matches().length : null)),
    /** "Select all matches" is offered once a search has ended with some. */
    canChooseAll: computed(() => store.status() === 'ended' && store.matches().length > 0 && store.query() !== null),
  })),
  withComputed((store) => ({
    choice: computed((): RecordChoice | null => {
      const query = store.query();
      if (store.allMatches() && query) return { query: recordQuery(query), count: store.matchCount() };
      const records = store.checkedItems().map(({ partition, offset }) => ({ partition, offset }));
      return records.length > 0 ? { records } : null;
    }),
    running: computed(() => store.status() === 'running'),
    /** Position through the range, 0 to 1; null before the first progress. */
    fraction: computed(() => {
      const progress = store.progress();
      const query = store.query();
      return progress && query ? scanFraction(progress.partitions, query.direction) : null;
    }),
    /** Said only once the scan has ended without a match, never while it runs. */
    emptySentence: computed(() => {
      const query = store.query();
      const end = store.end();
      if (store.status() !== 'ended' || store.matches().length > 0 || !query || !end) return null;
      return noMatchSentence(store.progress()?.scanned ?? 0, store.topicName(), query, end);
    }),
  })),
  withMethods((store, messages = inject(MessageService)) => {
    let search: LiveTailHandle | null = null;

    const close = (): void => {
      search?.stop();
      search = null;
    };

    return {
      start(clusterId: string, topicName: string, query: SearchQuery): void {
        close();
        store.clearChecked();
        patchState(store, { ...initialState, status: 'running', topicName, query });
        search = messages.search(clusterId, topicName, query, {
          match: (record) => patchState(store, ({ matches, selected }) => ({ matches: [...matches, record], selected: selected ?? record })),
          progress: (progress) => patchState(store, { progress }),
          done: (end) => {
            search = null;
            patchState(store, { status: 'ended', end });
          },
          failed: (message, refused) => {
            search = null;
            patchState(store, refused ? { status: 'failed', refusal: message } : { status: 'failed', failure: message });
          },
        });
      },

      /** One box: leaves "all matches" for the boxes as they stand. */
      check(record: MessageRecord): void {
        patchState(store, { allMatches: false });
        store.toggleChecked(record);
      },

      /** The box over the page. */
      checkPage(records: readonly MessageRecord[]): void {
        patchState(store, { allMatches: false });
        store.toggleAll(records);
      },

      /** Every match of the search, also those past the ones on screen; every box on screen shows it. */
      chooseAllMatches(): void {
        if (!store.canChooseAll()) return;
        store.clearChecked();
        store.toggleAll(store.matches());
        patchState(store, { allMatches: true });
      },

      clearChoice(): void {
        store.clearChecked();
        patchState(store, { allMatches: false });
      },

      /** Stops a running search; what it found stays, and it counts as ended by the user. */
      stop(): void {
        if (!search) return;
        close();
        patchState(store, { status: 'ended', end: 'CANCELLED' });
      },

      /** A new topic: no stream and nothing of the last search. */
      reset(): void {
        close();
        store.clearChecked();
        patchState(store, initialState);
      },

      /** The agent's refusal of something else asked with the same fields (an export). */
      refuse(message: string): void {
        patchState(store, { refusal: message });
      },

      /** The refusal is about the fields as they were sent; an edit clears it. */
      clearRefusal(): void {
        if (store.refusal()) patchState(store, { refusal: null });
      },

      select(record: MessageRecord): void {
        patchState(store, { selected: record });
      },

      close,
    };
  }),
  withHooks({
    onDestroy(store) {
      store.close();
    },
  }),
);
