import { computed } from '@angular/core';
import { patchState, signalStoreFeature, withComputed, withMethods, withState } from '@ngrx/signals';

/**
 * Check boxes over a list, by each item's id: the items checked (kept in the order they were checked, so
 * one that left the list stays checked), their count, and the page-wide box. Add it to the store that owns
 * the list; the store clears it when what the list shows changes.
 */
export function withChecked<T>(idOf: (item: T) => string) {
  return signalStoreFeature(
    withState<{ checked: ReadonlyMap<string, T> }>({ checked: new Map() }),
    withComputed(({ checked }) => ({
      checkedCount: computed(() => checked().size),
      checkedItems: computed(() => [...checked().values()]),
    })),
    withMethods((store) => ({
      isChecked(item: T): boolean {
        return store.checked().has(idOf(item));
      },

      toggleChecked(item: T): void {
        const next = new Map(store.checked());
        const id = idOf(item);
        if (!next.delete(id)) next.set(id, item);
        patchState(store, { checked: next });
      },

      /** Whether every one of `items` is checked; false for none. */
      allChecked(items: readonly T[]): boolean {
        const checked = store.checked();
        return items.length > 0 && items.every((item) => checked.has(idOf(item)));
      },

      /** The page-wide box: checks every one of `items`, or unchecks them all when each already is. */
      toggleAll(items: readonly T[]): void {
        const next = new Map(store.checked());
        if (items.length > 0 && items.every((item) => next.has(idOf(item)))) {
          for (const item of items) next.delete(idOf(item));
        } else {
          for (const item of items) next.set(idOf(item), item);
        }
        patchState(store, { checked: next });
      },

      clearChecked(): void {
        if (store.checked().size > 0) patchState(store, { checked: new Map() });
      },
    })),
  );
}
