import { DOCUMENT, Injectable, inject, signal } from '@angular/core';

export type ThemePreference = 'system' | 'dark' | 'light';

export const THEME_KEY = 'nerio.theme';
const ORDER: readonly ThemePreference[] = ['system', 'dark', 'light'];

/** The theme preference: stored in local storage, applied as data-theme on the root element. */
@Injectable({ providedIn: 'root' })
export class ThemeService {
  private readonly document = inject(DOCUMENT);
  private readonly current = signal<ThemePreference>(readStored());

  readonly preference = this.current.asReadonly();

  constructor() {
    this.apply(this.current());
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
    this.set(ORDER[(ORDER.indexOf(this.current()) + 1) % ORDER.length]);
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
