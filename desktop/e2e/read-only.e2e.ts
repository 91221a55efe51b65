import { Locator, Page } from '@playwright/test';
import { AGENT_ORIGIN } from './agent';
import { expect, test } from './fixtures';
import { commitOffsets, createTopic, deleteTopic } from './kafka';
import { addLocalCluster } from './local-cluster';

const API = `${AGENT_ORIGIN}/api/v1`;
const REASON = '“Read-only e2e” is read-only in Nerio. Turn off Read-only in its connection to change it.';

/** A write control of a read-only cluster: marked disabled, its tooltip says why, and a click opens nothing. */
async function refuses(page: Page, control: Locator): Promise<void> {
  await expect(control).toHaveAttribute('aria-disabled', 'true');
  await control.hover();
  await expect(page.getByRole('tooltip')).toHaveText(REASON);
  await control.click({ force: true });
  await expect(page.locator('[role="dialog"], .cdk-dialog-container')).toHaveCount(0);
  await page.mouse.move(0, 0);
}

test('a read-only connection disables every write control, and the agent refuses the writes', async ({ page, request }) => {
  test.setTimeout(240_000);
  const suffix = Math.random().toString(36).slice(2, 8);
  const topic = `e2e-readonly-${suffix}`;
  const group = `e2e-readonly-group-${suffix}`;
  createTopic(topic, 2, 4);
  commitOffsets(group, topic, { 0: 1 });
  const clusterId = await addLocalCluster(request, 'Read-only e2e');
  try {
    // The switch in the connection's form; editing the connection stays allowed.
    await page.goto(`/#/clusters/${clusterId}/overview`);
    await page.getByRole('button', { name: 'Edit' }).click();
    const dialog = page.locator('app-cluster-form-dialog');
    const toggle = dialog.getByRole('switch', { name: /Read-only/ });
    await expect(toggle).not.toBeChecked();
    await toggle.check();
    await dialog.getByRole('button', { name: 'Save changes' }).click();
    await expect(dialog).toHaveCount(0);
    const saved = await request.get(`${API}/clusters/${clusterId}`);
    expect(((await saved.json()) as { readOnly: boolean }).readOnly).toBe(true);

    await page.goto(`/#/clusters/${clusterId}/topics`);
    await refuses(page, page.getByRole('button', { name: 'New topic' }));
    const row = page.locator('tr').filter({ hasText: topic });
    for (const name of ['Clone', 'Rename', 'Delete']) {
      await expect(row.getByRole('button', { name, exact: true })).toHaveAttribute('aria-disabled', 'true');
    }

    await page.goto(`/#/clusters/${clusterId}/topics/${topic}`);
    for (const name of ['Produce', 'Add partitions', 'Edit config', 'Clone', 'Redrive', 'Rename', 'Delete']) {
      await refuses(page, page.getByRole('button', { name, exact: true }));
    }

    await page.goto(`/#/clusters/${clusterId}/topics/${topic}/produce`);
    const send = page.getByRole('button', { name: 'Produce message' });
    await refuses(page, send);
    await refuses(page, page.getByRole('button', { name: 'Import file…' }));

    // Choosing records is a read; sending them again, or editing one to send, is a write.
    const messages = `/#/clusters/${clusterId}/topics/${topic}/messages`;
    await page.goto(messages);
    await page.locator('.list-pane .row-check').first().check();
    await refuses(page, page.getByRole('button', { name: 'Send to topic…' }));
    await refuses(page, page.getByRole('button', { name: 'Edit and send' }));
    // The producer was not opened.
    await expect(page).toHaveURL(/\/messages$/);

    await page.goto(`/#/clusters/${clusterId}/consumer-groups/${encodeURIComponent(group)}`);
    await refuses(page, page.getByRole('button', { name: 'Reset offsets' }));
    await refuses(page, page.getByRole('button', { name: 'Delete this topic’s offsets' }));
    await expect(page.getByRole('button', { name: 'Delete group' })).toHaveAttribute('aria-disabled', 'true');

    // The buttons are a courtesy: the agent refuses the write itself.
    const produced = await request.post(`${API}/clusters/${clusterId}/topics/${topic}/messages`, { data: { key: 'k', value: 'v' } });
    expect(produced.status()).toBe(403);
    expect(((await produced.json()) as { message: string }).message).toBe(REASON);
  } finally {
    // Deleting the connection itself stays allowed.
    await request.delete(`${API}/clusters/${clusterId}`);
    deleteTopic(topic);
  }
});
