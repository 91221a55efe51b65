import { DOCUMENT, Injectable, computed, inject, signal } from '@angular/core';

export type ThemePreference = 'system' | 'dark' | 'light';

export const THEME_KEY = 'nerio.theme';
const ORDER: readonly ThemePreference[] = ['system', 'dark', 'light'];

/** The theme preference: stored in local storage, applied as data-theme on the root element. */
@Injectable({ providedIn: 'root' })
export class ThemeService {
  private readonly document = inject(DOCUMENT);
  private readonly current = signal<ThemePreference>(readStored());

  private readonly systemDark = signal(false);

  readonly preference = this.current.asReadonly();
  /** What the page shows now: the preference, or for "system" what the system asks for (followed live). */
  readonly mode = computed<'dark' | 'light'>(() => {
    const preference = this.current();
    return preference === 'system' ? (this.systemDark() ? 'dark' : 'light') : preference;
  });
  /** The preference a click on the theme button moves to. */
  readonly next = computed(() => ORDER[(ORDER.indexOf(this.current()) + 1) % ORDER.length]);

  constructor() {
    this.apply(this.current());
    const query = this.document.defaultView?.matchMedia?.('(prefers-color-scheme: dark)');
    if (query) {
      this.systemDark.set(query.matches);
      query.addEventListener('change', (event) => this.systemDark.set(event.matches));
    }
  }

  set(preference: ThemePreference): void {
    this.current.set(preference);
    try {
      localStorage.setItem(THEME_KEY, preference);
    } catch {
      // Storage may be unavailable; the choice still applies for this run.
    }
    this.apply(preference);
  }

  cycle(): void {
    this.set(this.next());
  }

  private apply(preference: ThemePreference): void {
    const root = this.document.documentElement;
    if (preference === 'system') {
      root.removeAttribute('data-theme');
    } else {
      root.setAttribute('data-theme', preference);
    }
  }
}

function readStored(): ThemePreference {
  let stored: string | null = null;
  try {
    stored = localStorage.getItem(THEME_KEY);
  } catch {
    return 'system';
  }
  return stored === 'dark' || stored === 'light' ? stored : 'system';
}
