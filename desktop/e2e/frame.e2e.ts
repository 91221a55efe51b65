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
  await expect(agent).toHaveAttribute('title', 'Local agent: http://127.0.0.1:8090');

  await page.getByRole('link', { name: 'Dashboard' }).click();
  await expect(page.getByRole('navigation', { name: 'Breadcrumb' })).toHaveText('Dashboard');
  await expect(page.getByRole('link', { name: 'Dashboard' })).toHaveClass(/nav-active/);
  await expect(page.getByText('Dashboard arrives in the next milestone')).toBeVisible();
  await page.getByRole('link', { name: 'Go to clusters' }).click();
  await expect(page).toHaveURL(/#\/clusters$/);

  // Inside a cluster the sidebar offers its views; Brokers is not clickable.
  await page.goto('/#/clusters/abc/overview');
  await expect(page.getByText('Active cluster')).toBeVisible();
  await expect(page.getByRole('link', { name: 'Overview' })).toHaveClass(/nav-active/);
  await expect(page.getByRole('link', { name: 'Topics' })).toHaveAttribute('href', '#/clusters/abc/topics');
  const brokers = page.locator('.nav-disabled');
  await expect(brokers).toHaveText(/Brokers\s*Soon/);
  await expect(brokers).toHaveAttribute('title', 'Coming in a later milestone');
  await brokers.click({ force: true });
  await expect(page).toHaveURL(/#\/clusters\/abc\/overview$/);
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

  await expect(button).toHaveAttribute('title', 'Theme: system');
  await expect(html).not.toHaveAttribute('data-theme');
  expect(await bg()).toBe('rgb(20, 19, 17)');

  await button.click();
  await expect(button).toHaveAttribute('title', 'Theme: dark');
  await expect(html).toHaveAttribute('data-theme', 'dark');
  await button.click();
  await expect(button).toHaveAttribute('title', 'Theme: light');
  await expect(html).toHaveAttribute('data-theme', 'light');
  // Light wins over a dark system appearance.
  expect(await bg()).toBe('rgb(243, 241, 236)');

  await page.reload();
  await expect(page.getByRole('button', { name: 'Toggle theme' })).toHaveAttribute('title', 'Theme: light');
  expect(await page.evaluate(() => localStorage.getItem('nerio.theme'))).toBe('light');
  expect(await bg()).toBe('rgb(243, 241, 236)');

  await page.getByRole('button', { name: 'Toggle theme' }).click();
  await expect(html).not.toHaveAttribute('data-theme');
  expect(await page.evaluate(() => localStorage.getItem('nerio.theme'))).toBe('system');
});
