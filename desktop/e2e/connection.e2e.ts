import { AGENT_ORIGIN } from './agent';
import { KAFKA_BOOTSTRAP, expect, test } from './fixtures';

test('shows the start-up screen until the agent answers, and removes retired keys', async ({ page }) => {
  let release!: () => void;
  const held = new Promise<void>((resolve) => (release = resolve));
  // Hold the first health probe so the start-up screen can be seen; the agent answers it afterwards.
  await page.route(`${AGENT_ORIGIN}/actuator/health`, async (route) => {
    await held;
    await route.continue();
  });
  await page.addInitScript(() => {
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1');
      localStorage.setItem('nerio.backendUrl', 'http://127.0.0.1:1');
      localStorage.setItem('nerio.agentAddress', 'http://127.0.0.1:2');
    }
  });
  await page.goto('/');
  await expect(page.getByText('Starting the local agent…')).toBeVisible();
  release();
  await expect(page.getByRole('heading', { name: 'Clusters', level: 1 })).toBeVisible();
  await expect(page.getByText('Starting the local agent…')).toHaveCount(0);
  expect(await page.evaluate(() => [localStorage.getItem('nerio.backendUrl'), localStorage.getItem('nerio.agentAddress')])).toEqual([
    null,
    null,
  ]);
});

test('loses the agent, shows the banner, and says "Reconnected" when it is back', async ({ page, agent }) => {
  await page.goto('/#/clusters');
  await expect(page.getByRole('heading', { name: 'Clusters', level: 1 })).toBeVisible();
  await page.getByRole('button', { name: 'Add cluster' }).first().click();
  const dialog = page.locator('app-cluster-form-dialog');
  await dialog.getByLabel('Bootstrap servers').fill(KAFKA_BOOTSTRAP);

  await agent.stop();
  // A POST is not retried, so its lost response starts the loss check at once.
  await dialog.getByRole('button', { name: 'Test connection' }).click();
  const banner = page.locator('app-reconnecting-banner');
  await expect(banner).toHaveText('Lost the connection to the local agent. Reconnecting…');
  await expect(dialog).toBeVisible();

  await agent.start();
  const toast = page.locator('app-toast-container [role=status]').filter({ hasText: 'Reconnected' });
  await expect(toast).toContainText('The local agent is back.');
  await expect(banner).toHaveCount(0);
});

test('shows the failure screen when nothing answers for 30 s, and "Try again" recovers', async ({ page, agent }) => {
  await agent.stop();
  await page.clock.install();
  await page.goto('/');
  await expect(page.getByText('Starting the local agent…')).toBeVisible();
  await page.clock.fastForward(31_000);

  await expect(page.getByRole('heading', { name: "The local agent isn't running" })).toBeVisible();
  await expect(page.locator('app-failure-screen')).toContainText(
    'Nothing is answering at http://127.0.0.1:8090. It may still be starting, or it may have failed to launch.',
  );
  await expect(page.getByText('Details are in the agent log:')).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Restart agent' })).toHaveCount(0);

  await agent.start();
  await page.getByRole('button', { name: 'Try again' }).click();
  await expect(page.getByRole('heading', { name: 'Clusters', level: 1 })).toBeVisible();
});
