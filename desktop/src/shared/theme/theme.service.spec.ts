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
