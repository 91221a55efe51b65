import { AGENT_ORIGIN } from './agent';
import { expect, test } from './fixtures';

/**
 * A stand-in for the desktop shell's marker object: reports the state the test sets and records every command.
 * The agent behind the reported origin is the real one.
 */
async function installFakeShell(page: import('@playwright/test').Page, initial: object): Promise<void> {
  await page.addInitScript((status) => {
    const w = window as unknown as Record<string, unknown>;
    w['__fakeShell'] = { status, calls: [] as string[] };
    w['__NERIO__'] = {
      invoke: async (command: string) => {
        const fake = w['__fakeShell'] as { status: object; calls: string[] };
        fake.calls.push(command);
        if (command === 'restart_agent') {
          // As after a real restart: no answer on the port until the new agent listens.
          fake.status = { ...fake.status, state: 'starting', error: null, origin: null };
        }
        return fake.status;
      },
    };
  }, initial);
}

const setStatus = (page: import('@playwright/test').Page, status: object) =>
  page.evaluate((s) => {
    const fake = (window as unknown as Record<string, { status: object }>)['__fakeShell'];
    fake.status = { ...fake.status, ...s };
  }, status);

test('inside the shell: follows the reported origin and state, and restarts through the shell', async ({ page }) => {
  await installFakeShell(page, { state: 'failed', origin: `${AGENT_ORIGIN}/`, error: 'No Java runtime was found.', logPath: '/home/u/Library/Logs/io.nerio.desktop/agent.log', restarts: 0 });
  await page.goto('/');

  const failure = page.locator('app-failure-screen');
  await expect(failure).toContainText("The local agent isn't running");
  await expect(failure).toContainText('No Java runtime was found.');
  await expect(failure).toContainText('Details are in the agent log: /home/u/Library/Logs/io.nerio.desktop/agent.log');
  await expect(page.getByRole('button', { name: 'Try again' })).toHaveCount(0);

  await page.getByRole('button', { name: 'Restart agent' }).click();
  await expect(page.getByText('Starting the local agent…')).toBeVisible();
  const calls = () => page.evaluate(() => (window as unknown as Record<string, { calls: string[] }>)['__fakeShell'].calls);
  expect(await calls()).toContain('restart_agent');

  await page.waitForTimeout(1_000);
  await expect(page.getByText('Starting the local agent…')).toBeVisible();
  await setStatus(page, { state: 'ready', origin: AGENT_ORIGIN });
  await expect(page.getByRole('heading', { name: 'Clusters', level: 1 })).toBeVisible();
  await expect(page.locator('.agent')).toHaveText('127.0.0.1:8090');

  // The watch notices the shell restarting the agent, and the app follows it back.
  await setStatus(page, { state: 'restarting', origin: null });
  await expect(page.locator('app-reconnecting-banner')).toBeVisible({ timeout: 5_000 });
  await setStatus(page, { state: 'ready', origin: `${AGENT_ORIGIN}/` });
  await expect(page.locator('app-toast-container')).toContainText('Reconnected');
  await expect(page.locator('app-reconnecting-banner')).toHaveCount(0);
});
