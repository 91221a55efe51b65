import { AGENT_ORIGIN } from './agent';
import { call, expect, test } from './fixtures';
import { addLocalCluster } from './local-cluster';

test('brokers lead to a broker configuration that is changed and reset, and to the health page', async ({ page }) => {
  test.setTimeout(180_000);
  const suffix = Math.random().toString(36).slice(2, 8);
  const clusterId = await addLocalCluster(page.request, `Brokers e2e ${suffix}`);
  const toasts = page.locator('app-toast-container');
  const key = 'log.cleaner.backoff.ms';
  // A record of its own, so the broker has bytes on disk to draw whatever ran before this test.
  const topic = `brokers-e2e-${suffix}`;
  await call('POST', `/clusters/${clusterId}/topics`, { name: topic, partitions: 1, replicationFactor: 1, configs: {} });
  await call('POST', `/clusters/${clusterId}/topics/${topic}/messages`, {
    key: 'k', value: 'on disk', keyEncoding: 'STRING', valueEncoding: 'STRING', headers: [], partition: 0,
  });
  // The topic and the connection go again at the end: the cluster list's test expects an agent without any.
  try {
    await test.step('the brokers view lists the broker with its disk', async () => {
      await page.goto(`/#/clusters/${clusterId}/overview`);
      await page.getByRole('navigation', { name: 'Main' }).getByRole('link', { name: 'Brokers' }).click();
      await expect(page).toHaveURL(new RegExp(`#/clusters/${clusterId}/brokers$`));
      const row = page.getByRole('row', { name: 'Broker 1' });
      await expect(row).toBeVisible({ timeout: 30_000 });
      await expect(row.locator('td').nth(3)).toContainText(/\d+(\.\d)? (B|KiB|MiB|GiB)/);
      await expect(row.locator('.meter-fill').first()).toHaveAttribute('style', /width: 100%/);
      await row.click();
    });

    await test.step('the topic list and its detail show the bytes the record takes on disk', async () => {
      await page.goto(`/#/clusters/${clusterId}/topics`);
      await page.getByLabel('Search topics').fill(topic);
      const topicRow = page.getByRole('row').filter({ hasText: topic });
      await expect(topicRow).toHaveCount(1, { timeout: 30_000 });
      await expect(topicRow.locator('td.size')).toHaveText(/^[1-9]\d* B$/);
      await expect(topicRow.locator('.badge')).toHaveCount(0);
      await topicRow.click();
      await expect(page.locator('.lane:not(.lane-head) .size')).toHaveText(/^[1-9]\d* B$/, { timeout: 30_000 });
      await page.goto(`/#/clusters/${clusterId}/brokers`);
      await page.getByRole('row', { name: 'Broker 1' }).click();
    });

    const valueCell = page.getByRole('row').filter({ has: page.locator('td.key', { hasText: new RegExp(`^${key}`) }) });

    await test.step('a setting is added as a broker override and shown first', async () => {
      await expect(page.getByRole('heading', { name: 'Broker 1', level: 1 })).toBeVisible();
      await expect(page.locator('table[aria-label="Broker configuration"] tbody tr').first()).toBeVisible({ timeout: 30_000 });
      await page.getByRole('button', { name: 'Edit configuration' }).click();
      await page.getByRole('button', { name: 'Add' }).click();
      await page.getByLabel('Config key').fill(key);
      await page.getByLabel('Config value').fill('17000');
      await page.getByRole('button', { name: 'Apply changes' }).click();
      await expect(toasts).toContainText('Configuration updated');
      await page.getByLabel('Filter config').fill('backoff');
      await expect(valueCell).toHaveCount(1);
      await expect(valueCell.locator('td').nth(1)).toHaveText('17000 17 s');
      await expect(valueCell.locator('td').nth(2)).toHaveText('broker override');
      await page.getByLabel('Filter config').fill('');
      await expect(page.locator('table[aria-label="Broker configuration"] tbody tr td.key').first()).toHaveText(key);
    });

    await test.step('resetting it gives back the value the broker started with', async () => {
      await page.getByRole('button', { name: 'Edit configuration' }).click();
      const override = page.locator('.override-row', { hasText: key });
      await override.getByRole('checkbox').check();
      await page.getByRole('button', { name: 'Apply changes' }).click();
      await page.getByLabel('Filter config').fill('backoff');
      await expect(valueCell.locator('td').nth(2)).not.toHaveText('broker override');
      await expect(valueCell.locator('td').nth(1)).not.toHaveText(/^17000\b/);
    });

    await test.step('the health page counts nothing at risk on a healthy broker', async () => {
      await page.goto(`/#/clusters/${clusterId}/brokers`);
      await page.getByRole('link', { name: 'Health' }).click();
      await expect(page.getByRole('heading', { name: 'Health', level: 1 })).toBeVisible();
      await expect(page.locator('.count-figure')).toHaveText(['0', '0', '0', '0'], { timeout: 30_000 });
      // A single broker leads every partition it holds by preference: there is no one to elect.
      await expect(page.getByRole('button', { name: 'Elect preferred leaders' })).toBeDisabled();
    });
  } finally {
    await page.request.delete(`${AGENT_ORIGIN}/api/v1/clusters/${clusterId}/topics/${topic}`);
    await page.request.delete(`${AGENT_ORIGIN}/api/v1/clusters/${clusterId}`);
  }
});
