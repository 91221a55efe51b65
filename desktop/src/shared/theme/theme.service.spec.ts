import { TestBed } from '@angular/core/testing';
import { THEME_KEY, ThemeService } from './theme.service';

describe('ThemeService', () => {
  const root = document.documentElement;

  afterEach(() => {
    localStorage.clear();
    root.removeAttribute('data-theme');
    TestBed.resetTestingModule();
  });

  it('cycles system → dark → light → system, storing and applying each step', () => {
    const theme = TestBed.inject(ThemeService);
    expect(theme.preference()).toBe('system');
    expect(root.hasAttribute('data-theme')).toBe(false);
    const seen: [string, string | null, string | null][] = [];
    for (let i = 0; i < 3; i++) {
      theme.cycle();
      seen.push([theme.preference(), localStorage.getItem(THEME_KEY), root.getAttribute('data-theme')]);
    }
    expect(seen).toEqual([
      ['dark', 'dark', 'dark'],
      ['light', 'light', 'light'],
      ['system', 'system', null],
    ]);
  });

  it('tells the mode shown now: the preference, or for "system" what the system asks for, followed live', () => {
    // The test DOM has no media queries: one that answers dark and can change, as the system's does.
    const listeners: ((event: { matches: boolean }) => void)[] = [];
    window.matchMedia = ((query: string) => ({
      matches: query === '(prefers-color-scheme: dark)',
      addEventListener: (_: string, listener: (event: { matches: boolean }) => void) => listeners.push(listener),
    })) as unknown as typeof window.matchMedia;
    try {
      const theme = TestBed.inject(ThemeService);
      const seen: [string, string, string][] = [];
      for (let i = 0; i < 3; i++) {
        seen.push([theme.preference(), theme.mode(), theme.next()]);
        theme.cycle();
      }
      expect(seen).toEqual([
        ['system', 'dark', 'dark'],
        ['dark', 'dark', 'light'],
        ['light', 'light', 'system'],
      ]);
      listeners.forEach((listener) => listener({ matches: false }));
      expect([theme.preference(), theme.mode()]).toEqual(['system', 'light']);
    } finally {
      delete (window as { matchMedia?: unknown }).matchMedia;
    }
  });

  it.each([
    ['light', 'light', 'light'],
    ['dark', 'dark', 'dark'],
    ['purple', 'system', null],
  ])('applies a stored %s at once', (stored, preference, attribute) => {
    localStorage.setItem(THEME_KEY, stored);
    const theme = TestBed.inject(ThemeService);
    expect(theme.preference()).toBe(preference);
    expect(root.getAttribute('data-theme')).toBe(attribute);
    // An unknown stored value stays until the next choice.
    expect(localStorage.getItem(THEME_KEY)).toBe(stored);
  });
});
