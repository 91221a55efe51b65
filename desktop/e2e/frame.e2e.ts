import { expect, test } from './fixtures';

test('frame: routes, breadcrumb, sidebar and agent indicator', async ({ page }) => {
  for (const address of ['/', '/#/', '/#/nonsense', '/#/clusters/abc']) {
    await page.goto(address);
    await expect(page).toHaveURL(/#\/clusters$/);
    await expect(page.getByRole('heading', { name: 'Clusters', level: 1 })).toBeVisible();
  }
  await expect(page.getByText('Active cluster')).toHaveCount(0);
  const agent = page.locator('.agent');
  await expect(agent).toHaveText('127.0.0.1:8090');
  await agent.hover();
  await expect(page.locator('.nerio-tooltip')).toHaveText('Local agent: http://127.0.0.1:8090');

  await page.getByRole('link', { name: 'Dashboard' }).click();
  await expect(page.getByRole('navigation', { name: 'Breadcrumb' })).toHaveText('Dashboard');
  await expect(page.getByRole('link', { name: 'Dashboard' })).toHaveClass(/nav-active/);
  await expect(page.getByText('Dashboard arrives in the next milestone')).toBeVisible();
  await page.getByRole('link', { name: 'Go to clusters' }).click();
  await expect(page).toHaveURL(/#\/clusters$/);

  // Inside a cluster the sidebar offers its views.
  await page.goto('/#/clusters/abc/overview');
  await expect(page.getByText('Active cluster')).toBeVisible();
  // Shown exactly as written, not transformed by the stylesheet.
  expect(await page.getByText('Active cluster').evaluate((el) => (el as HTMLElement).innerText)).toBe('Active cluster');
  await expect(page.getByRole('link', { name: 'Overview' })).toHaveClass(/nav-active/);
  await expect(page.getByRole('link', { name: 'Topics' })).toHaveAttribute('href', '#/clusters/abc/topics');
  await expect(page.getByRole('link', { name: 'Brokers' })).toHaveAttribute('href', '#/clusters/abc/brokers');
  // An unknown id: the agent's 404s arrive as toasts and the page stays empty.
  await expect(page.locator('app-toast-container .toast-error').first()).toBeVisible();
  await expect(page.locator('app-cluster-overview h1')).toHaveCount(0);

  await page.setViewportSize({ width: 600, height: 800 });
  await expect(agent.locator('.agent-host')).toBeHidden();
});

test('theme cycles system → dark → light → system and survives a reload', async ({ page }) => {
  await page.emulateMedia({ colorScheme: 'dark' });
  await page.goto('/#/clusters');
  const button = page.getByRole('button', { name: 'Toggle theme' });
  const html = page.locator('html');
  const bg = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);

  await expect(button).toHaveAccessibleDescription('Theme: system');
  await expect(html).not.toHaveAttribute('data-theme');
  expect(await bg()).toBe('rgb(20, 19, 17)');

  await button.click();
  await expect(button).toHaveAccessibleDescription('Theme: dark');
  await expect(html).toHaveAttribute('data-theme', 'dark');
  await button.click();
  await expect(button).toHaveAccessibleDescription('Theme: light');
  await expect(html).toHaveAttribute('data-theme', 'light');
  // Light wins over a dark system appearance.
  expect(await bg()).toBe('rgb(243, 241, 236)');

  await page.reload();
  await expect(page.getByRole('button', { name: 'Toggle theme' })).toHaveAccessibleDescription('Theme: light');
  expect(await page.evaluate(() => localStorage.getItem('nerio.theme'))).toBe('light');
  expect(await bg()).toBe('rgb(243, 241, 236)');

  await page.getByRole('button', { name: 'Toggle theme' }).click();
  await expect(html).not.toHaveAttribute('data-theme');
  expect(await page.evaluate(() => localStorage.getItem('nerio.theme'))).toBe('system');
});

// The design tokens of both themes; the dark ones must apply both when pinned and when the system asks for dark.
const TOKENS: [string, string, string][] = [
  ['--bg', '#f3f1ec', '#141311'],
  ['--bg-elev', '#f3f1ec', '#141311'],
  ['--surface', '#f3f1ec', '#141311'],
  ['--surface-2', '#eae7e0', '#1d1c19'],
  ['--surface-3', '#e2dfd7', '#262420'],
  ['--border', '#dcd8cf', '#2b2925'],
  ['--border-strong', '#b9b4a8', '#423f38'],
  ['--text', '#1c1b18', '#ece9e2'],
  ['--text-muted', '#6a665e', '#9b968c'],
  ['--text-faint', '#857f74', '#7d786f'],
  ['--accent', '#23408e', '#93b1ff'],
  ['--accent-hover', '#1a3170', '#b4c9ff'],
  ['--accent-soft', 'rgba(35, 64, 142, .1)', 'rgba(147, 177, 255, .14)'],
  ['--accent-contrast', '#f3f1ec', '#141311'],
  ['--live', '#b45f06', '#e0a04a'],
  ['--live-soft', 'rgba(180, 95, 6, .14)', 'rgba(224, 160, 74, .16)'],
  ['--danger', '#a4362b', '#e07a6d'],
  ['--danger-soft', 'rgba(164, 54, 43, .1)', 'rgba(224, 122, 109, .14)'],
  ['--success', '#2f7d4f', '#6fbf8b'],
  ['--success-soft', 'rgba(47, 125, 79, .12)', 'rgba(111, 191, 139, .14)'],
  ['--info', '#23408e', '#93b1ff'],
  ['--shadow-pop', '0 8px 24px rgba(28, 27, 24, .16)', '0 8px 28px rgba(0, 0, 0, .55)'],
];

test('applies each theme’s design tokens, pinned or following the system', async ({ page }) => {
  await page.goto('/#/clusters');
  await expect(page.getByRole('heading', { name: 'Clusters', level: 1 })).toBeVisible();

  // Each token as the page resolves it, beside its expected value resolved the same way.
  const resolve = (column: 1 | 2) =>
    page.evaluate(
      ({ tokens, column }) => {
        const probe = document.createElement('div');
        document.body.append(probe);
        const computed = (value: string, shadow: boolean) => {
          probe.style.cssText = shadow ? `box-shadow: ${value}` : `background-color: ${value}`;
          const style = getComputedStyle(probe);
          return shadow ? style.boxShadow : style.backgroundColor;
        };
        const rows = tokens.map(([name, ...values]) => {
          const shadow = name === '--shadow-pop';
          return [name, computed(`var(${name})`, shadow), computed(values[column - 1], shadow), getComputedStyle(document.documentElement).getPropertyValue(name).trim()];
        });
        probe.remove();
        return { rows, scheme: getComputedStyle(document.documentElement).colorScheme };
      },
      { tokens: TOKENS, column },
    );
  const check = async (column: 1 | 2, scheme: string) => {
    const { rows, scheme: applied } = await resolve(column);
    expect(applied).toBe(scheme);
    for (const [name, actual, expected, raw] of rows) {
      expect(actual, name).toBe(expected);
      // The token itself holds a plain value, not an expression to be resolved later.
      expect(raw, name).not.toMatch(/light-dark|var\(/);
    }
  };

  const setTheme = (theme: string | null) =>
    page.evaluate((t) => (t ? document.documentElement.setAttribute('data-theme', t) : document.documentElement.removeAttribute('data-theme')), theme);
  for (const system of ['light', 'dark'] as const) {
    await page.emulateMedia({ colorScheme: system });
    await setTheme(null);
    await check(system === 'dark' ? 2 : 1, system);
    await setTheme('dark');
    await check(2, 'dark');
    await setTheme('light');
    await check(1, 'light');
  }
});
