import { DestroyRef, Signal, effect, untracked } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { FormControl } from '@angular/forms';
import { Observable, debounceTime, distinctUntilChanged, map } from 'rxjs';

/** How long a list's search field waits after the last keystroke before it asks again. */
export const SEARCH_DEBOUNCE_MS = 250;

/**
 * What a list's search field asks its store for: the text once typing has paused, trimmed, and only when the
 * text as typed differs from the last one passed on. It ends with the view: call it where `inject` works, or
 * give the view's DestroyRef.
 */
export function searchText(field: FormControl<string>, destroyRef?: DestroyRef): Observable<string> {
  return field.valueChanges.pipe(
    debounceTime(SEARCH_DEBOUNCE_MS),
    distinctUntilChanged(),
    map((text) => text.trim()),
    takeUntilDestroyed(destroyRef),
  );
}

/**
 * Keeps a list's search field showing the search its store lists by: the store outlives the view, so a view
 * opened again (or a new cluster, which clears the search) must not show an empty box over a filtered list.
 * Call it where `effect` works.
 */
export function showStoredSearch(field: FormControl<string>, search: Signal<string>): void {
  effect(() => {
    const stored = search();
    untracked(() => {
      if (field.value.trim() !== stored) {
        field.setValue(stored, { emitEvent: false });
      }
    });
  });
}
