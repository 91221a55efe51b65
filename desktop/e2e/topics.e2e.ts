import { APIRequestContext, Page } from '@playwright/test';
import { AGENT_ORIGIN } from './agent';
import { expect, test } from './fixtures';
import { addLocalCluster } from './local-cluster';

const API = `${AGENT_ORIGIN}/api/v1`;
const MESSAGES = 40;

async function produce(request: APIRequestContext, clusterId: string, topic: string, partitions: number): Promise<void> {
  for (let i = 0; i < MESSAGES; i++) {
    const sent = await request.post(`${API}/clusters/${clusterId}/topics/${encodeURIComponent(topic)}/messages`, {
      data: { key: `k${i}`, keyEncoding: 'STRING', value: `{"n":${i}}`, valueEncoding: 'STRING', partition: i % partitions, headers: [] },
    });
    expect(sent.ok()).toBe(true);
  }
}

/** Whether the content area scrolls sideways: the views must fit the window. */
const scrollsSideways = (page: Page) => page.locator('.content').evaluate((el) => el.scrollWidth > el.clientWidth);

const toasts = (page: Page) => page.locator('app-toast-container');
/** The header's facts: partitions, replication factor, messages. */
const facts = (page: Page) => page.locator('.facts-line > span');

test('creates, edits, widens, clones with messages, renames and deletes a topic', async ({ page, request }) => {
  test.setTimeout(120_000);
  const clusterId = await addLocalCluster(request, 'Topics e2e');
  const suffix = Math.random().toString(36).slice(2, 8);
  const source = `e2e-orders-${suffix}`;
  const renamed = `e2e-renamed-${suffix}`;
  try {
    // The sidebar's Topics entry leads to the list.
    await page.goto(`/#/clusters/${clusterId}/overview`);
    await page.getByRole('navigation', { name: 'Main' }).getByRole('link', { name: 'Topics' }).click();
    await expect(page).toHaveURL(new RegExp(`#/clusters/${clusterId}/topics$`));
    await expect(page.getByRole('heading', { name: 'Topics', level: 1 })).toBeVisible();

    // Create with an override.
    await page.getByRole('button', { name: 'New topic' }).click();
    const form = page.locator('app-topic-form-dialog');
    await expect(form.getByRole('heading', { name: 'Create topic' })).toBeVisible();
    await form.getByLabel('Name').fill(source);
    await form.getByLabel('Partitions').fill('3');
    await expect(form.getByText('Uses broker defaults.')).toBeVisible();
    await form.getByRole('button', { name: 'Add' }).click();
    await form.getByLabel('Config key').fill(' retention.ms ');
    await form.getByLabel('Config value').fill('3600000');
    await form.getByRole('button', { name: 'Create topic' }).click();
    await expect(form).toHaveCount(0);
    await expect(toasts(page)).toContainText('Topic created');

    // Find it, open it.
    await page.getByPlaceholder('Search topics…').fill(suffix);
    const row = page.getByRole('table', { name: 'Topics' }).locator('tbody tr', { hasText: source });
    await expect(row).toHaveCount(1);
    await expect(page.locator('.count')).toHaveText('1 topic');
    await expect(row.locator('td').nth(1)).toHaveText('3');
    expect(await scrollsSideways(page)).toBe(false);
    await row.click();
    await expect(page).toHaveURL(new RegExp(`#/clusters/${clusterId}/topics/${source}$`));
    await expect(page.getByRole('heading', { name: source, level: 1 })).toBeVisible();
    await expect(facts(page)).toHaveText(['3 partitions', 'RF 1', '0 messages']);
    await expect(page.locator('.lane:not(.lane-head)')).toHaveCount(3);
    await page.locator('.chip').first().hover();
    await expect(page.locator('.nerio-tooltip')).toHaveText('In sync');
    // A screen reader hears each replica's broker and, as its description, whether it is in sync.
    await expect(page.getByRole('img', { name: 'Replica on broker 1' })).toHaveCount(3);
    await expect(page.getByRole('img', { name: 'Replica on broker 1' }).first()).toHaveAccessibleDescription('In sync');

    await page.getByRole('tab', { name: 'Configuration' }).click();
    const configs = page.getByRole('table', { name: 'Configuration' });
    const retention = configs.locator('tbody tr', { has: page.locator('td.key', { hasText: /^\s*retention\.ms\s*$/ }) });
    await expect(retention).toContainText('3600000');
    await expect(retention).toContainText('overridden');
    await expect(configs.locator('tbody tr', { hasText: 'cleanup.policy' }).first()).toContainText('default');

    // Edit its configuration: change the override and add another.
    await page.getByRole('button', { name: 'Edit config' }).click();
    const edit = page.locator('app-topic-config-dialog');
    await expect(edit.getByRole('heading', { name: 'Edit configuration' })).toBeVisible();
    // Like every dialog, it opens on its first field rather than its close button.
    await expect(edit.getByLabel('retention.ms')).toBeFocused();
    await edit.getByLabel('retention.ms').fill('7200000');
    await edit.getByRole('button', { name: 'Add' }).click();
    await edit.getByLabel('Config key').fill('max.message.bytes');
    await edit.getByLabel('Config value').fill('2000000');
    await edit.getByRole('button', { name: 'Apply changes' }).click();
    await expect(edit).toHaveCount(0);
    await expect(toasts(page)).toContainText('Configuration updated');
    await expect(retention).toContainText('7200000');
    await expect(configs.locator('tbody tr', { has: page.locator('td.key', { hasText: /^\s*max\.message\.bytes\s*$/ }) })).toContainText(
      '2000000',
    );

    // Add partitions: 3 → 5.
    await page.getByRole('button', { name: 'Add partitions' }).click();
    const widen = page.locator('app-add-partitions-dialog');
    const total = widen.getByRole('spinbutton', { name: 'New total partition count', exact: true });
    await expect(total).toHaveValue('4');
    // An error describes the field; the field's name stays its caption.
    await total.fill('3');
    await widen.getByRole('button', { name: 'Add partitions' }).click();
    await expect(total).toHaveAccessibleName('New total partition count');
    await expect(total).toHaveAccessibleDescription('Must be greater than the current count (3).');
    await total.fill('5');
    await widen.getByRole('button', { name: 'Add partitions' }).click();
    await expect(widen).toHaveCount(0);
    await expect(toasts(page)).toContainText(`${source} → 5 partitions`);
    await expect(facts(page).first()).toHaveText('5 partitions');
    await page.getByRole('tab', { name: 'Partitions' }).click();
    await expect(page.locator('.lane:not(.lane-head)')).toHaveCount(5);

    // Messages to copy, then a clone with them: the banner follows the copy on the new topic's page.
    await produce(request, clusterId, source, 5);
    await page.reload();
    await expect(facts(page).last()).toHaveText(`${MESSAGES} messages`);
    await expect(page.locator('.lane-figures').first()).toContainText('0 → 8');
    await page.getByRole('button', { name: 'Clone' }).click();
    const clone = page.locator('app-clone-topic-dialog');
    await expect(clone.getByLabel('New topic name')).toHaveValue(`${source}-copy`);
    await expect(clone.locator('.option-title')).toHaveText(`Copy messages (${MESSAGES})`);
    await clone.locator('.option-title').click();
    await clone.getByRole('button', { name: 'Clone' }).click();
    await expect(clone).toHaveCount(0);
    await expect(toasts(page)).toContainText(`Copying messages into ${source}-copy…`);
    await expect(page).toHaveURL(new RegExp(`#/clusters/${clusterId}/topics/${source}-copy$`));
    const banner = page.locator('.copy-banner');
    await expect(banner.locator('.copy-text')).toHaveText(`Copied messages from ${source}`, { timeout: 30_000 });
    await expect(banner.locator('.copy-count')).toHaveText(`${MESSAGES} of ${MESSAGES}`);
    await expect(banner.getByRole('link', { name: source })).toBeVisible();
    await expect(facts(page)).toHaveText(['5 partitions', 'RF 1', `${MESSAGES} messages`]);
    await page.getByRole('tab', { name: 'Configuration' }).click();
    await expect(configs.locator('tbody tr', { has: page.locator('td.key', { hasText: /^\s*retention\.ms\s*$/ }) })).toContainText(
      '7200000',
    );
    await banner.getByRole('button', { name: 'Dismiss' }).click();
    await expect(banner).toHaveCount(0);

    // Rename the clone; the view follows it under its new name.
    await page.getByRole('button', { name: 'Rename' }).click();
    const prompt = page.locator('app-name-prompt-dialog');
    await expect(prompt.getByText('Kafka cannot rename topics.')).toBeVisible();
    await expect(prompt.getByLabel('New topic name')).toHaveValue(`${source}-copy`);
    await prompt.getByLabel('New topic name').fill(renamed);
    await prompt.getByRole('button', { name: 'Rename' }).click();
    await expect(toasts(page)).toContainText(`${source}-copy → ${renamed}`);
    await expect(page).toHaveURL(new RegExp(`#/clusters/${clusterId}/topics/${renamed}$`));
    await expect(page.getByRole('heading', { name: renamed, level: 1 })).toBeVisible();
    await expect(facts(page).first()).toHaveText('5 partitions');

    // Delete it from its page, and the source from the list.
    await page.getByRole('button', { name: 'Delete', exact: true }).click();
    const confirm = page.locator('app-confirm-dialog');
    await expect(confirm).toContainText(`Delete “${renamed}”?`);
    await confirm.getByRole('button', { name: 'Delete topic' }).click();
    await expect(page).toHaveURL(new RegExp(`#/clusters/${clusterId}/topics$`));
    await expect(toasts(page)).toContainText('Topic deleted');

    await page.setViewportSize({ width: 940, height: 600 });
    await page.getByPlaceholder('Search topics…').fill(suffix);
    const left = page.getByRole('table', { name: 'Topics' }).locator('tbody tr');
    await expect(left).toHaveCount(1);
    await expect(left).toContainText(source);
    expect(await scrollsSideways(page)).toBe(false);
    await left.getByRole('button', { name: 'Delete' }).click();
    await confirm.getByRole('button', { name: 'Delete topic' }).click();
    await expect(page.getByText('No topics match your search.')).toBeVisible();
    const gone = await request.get(`${API}/clusters/${clusterId}/topics/${source}`);
    expect(gone.status()).toBe(404);
  } finally {
    for (const name of [source, `${source}-copy`, renamed]) {
      await request.delete(`${API}/clusters/${clusterId}/topics/${name}`);
    }
    await request.delete(`${API}/clusters/${clusterId}`);
  }
});
