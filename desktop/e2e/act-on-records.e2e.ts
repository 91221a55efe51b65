import { writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Page } from '@playwright/test';
import { KAFKA_BOOTSTRAP, call, expect, test } from './fixtures';

// Records chosen in the browser sent to another topic, and a file imported through the producer; each test
// checks its result through the console's own browse of the topic written.
test.describe.configure({ mode: 'serial' });

const SUFFIX = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
const SOURCE = `e2e-act-source-${SUFFIX}`;
const TARGET = `e2e-act-target-${SUFFIX}`;
const IMPORTED = `e2e-act-import-${SUFFIX}`;
const DEAD = `e2e-act-dlq-${SUFFIX}`;
const RETRY = `e2e-act-retry-${SUFFIX}`;
let clusterId = '';

test.beforeAll(async () => {
  const cluster = await call<{ id: string }>('POST', '/clusters', { name: `Act e2e ${SUFFIX}`, bootstrapServers: KAFKA_BOOTSTRAP, securityProtocol: 'PLAINTEXT' });
  clusterId = cluster.id;
  for (const name of [SOURCE, TARGET, IMPORTED, DEAD, RETRY]) {
    await call('POST', `/clusters/${clusterId}/topics`, { name, partitions: 1, replicationFactor: 1, configs: {} });
  }
  for (const key of ['first', 'second', 'third']) {
    await call('POST', `/clusters/${clusterId}/topics/${SOURCE}/messages`, {
      key,
      keyEncoding: 'STRING',
      value: `{"order":"${key}"}`,
      valueEncoding: 'STRING',
      partition: 0,
      headers: [{ key: 'origin', value: 'e2e', encoding: 'STRING' }],
    });
  }
});

test.afterAll(async () => {
  if (clusterId) {
    for (const name of [SOURCE, TARGET, IMPORTED, DEAD, RETRY]) await call('DELETE', `/clusters/${clusterId}/topics/${name}`);
    await call('DELETE', `/clusters/${clusterId}`);
  }
});

const rowKeys = (page: Page) => page.locator('.list-pane .row .row-key');

/** The topic's records through the console's browse, oldest first. */
async function browseFromEarliest(page: Page, topic: string): Promise<void> {
  await page.goto(`/#/clusters/${clusterId}/topics/${topic}/messages`);
  await page.getByLabel('From').selectOption('EARLIEST');
  await page.getByRole('button', { name: 'Load', exact: true }).click();
}

test('sends two chosen records to another topic, which then holds them', async ({ page }) => {
  await browseFromEarliest(page, SOURCE);
  await expect(rowKeys(page)).toHaveText(['third', 'second', 'first']);

  await page.getByRole('checkbox', { name: 'Choose record 0:0' }).check();
  // Keyboard: Tab from one box reaches the next row's button, then its box; Space checks it.
  await page.getByRole('checkbox', { name: 'Choose record 0:2' }).focus();
  await page.keyboard.press('Space');
  await expect(page.locator('.choice-count')).toHaveText('2 records chosen');

  await page.getByRole('button', { name: 'Send to topic…' }).click();
  const dialog = page.locator('app-send-to-topic-dialog');
  await dialog.getByLabel('Find a topic').fill(TARGET);
  const list = dialog.getByLabel('Target topic');
  await expect(list.locator('option')).toHaveText([`${SOURCE} (the same topic)`, TARGET]);
  await list.selectOption(TARGET);
  await expect(dialog.locator('.summary')).toHaveText(`Send 2 records to ${TARGET}`);
  await dialog.getByRole('button', { name: 'Send', exact: true }).click();

  await expect(dialog.locator('.job-figures')).toHaveText(/sent 2 \/ 2 · failed 0 · Done/, { timeout: 30_000 });
  await expect(page.locator('app-toast-container')).toContainText(`2 records sent to ${TARGET}`);
  await dialog.getByRole('button', { name: 'Close', exact: true }).last().click();

  await browseFromEarliest(page, TARGET);
  await expect(rowKeys(page)).toHaveText(['third', 'first']);
  await page.locator('.list-pane .row').first().click();
  await expect(page.locator('.detail-pane .header-line')).toHaveText([/origin\s*e2e/]);

  // Edit and send: the producer opens filled with the record shown, and a reload keeps what it was given.
  await page.getByRole('button', { name: 'Edit and send' }).click();
  await expect(page.getByRole('heading', { name: `Produce to ${TARGET}` })).toBeVisible();
  for (let round = 0; round < 2; round++) {
    await expect(page.getByLabel('Key', { exact: true })).toHaveValue('third');
    await expect(page.getByLabel('Value', { exact: true })).toHaveValue('{"order":"third"}');
    await expect(page.getByLabel('Header 1 name')).toHaveValue('origin');
    await expect(page.getByLabel('Header 1 value')).toHaveValue('e2e');
    await expect(page.locator('#produce-partition')).toHaveValue('0');
    if (round === 0) await page.reload();
  }
});

test('imports a small NDJSON file through the producer, with its bad line named', async ({ page }) => {
  const file = join(tmpdir(), `nerio-e2e-import-${SUFFIX}.ndjson`);
  const line = (key: string, value: string) => JSON.stringify({ partition: 0, key, keyEncoding: 'STRING', value, valueEncoding: 'STRING', headers: [] });
  writeFileSync(file, [line('imp-1', '{"n":1}'), 'this is not JSON', line('imp-2', '{"n":2}'), line('imp-3', '{"n":3}')].join('\n') + '\n');

  await page.goto(`/#/clusters/${clusterId}/topics/${IMPORTED}/produce`);
  await page.getByRole('button', { name: 'Import file…' }).click();
  const dialog = page.locator('app-import-file-dialog');
  await dialog.locator('input[type=file]').setInputFiles(file);
  await dialog.getByRole('button', { name: 'Import', exact: true }).click();

  await expect(dialog.locator('.result')).toHaveText('3 records written · 1 line failed', { timeout: 30_000 });
  await expect(dialog.locator('.failures tbody tr')).toHaveCount(1);
  await expect(dialog.locator('.failures tbody tr td').first()).toHaveText('2');
  await dialog.getByRole('button', { name: 'Cancel' }).click();

  await browseFromEarliest(page, IMPORTED);
  await expect(rowKeys(page)).toHaveText(['imp-3', 'imp-2', 'imp-1']);
});

test('redrives a dead-letter topic: the dry run shows where each record goes, and Send puts them there', async ({ page }) => {
  const dead = (key: string, target: string | null) =>
    call('POST', `/clusters/${clusterId}/topics/${DEAD}/messages`, {
      key,
      keyEncoding: 'STRING',
      value: `{"failed":"${key}"}`,
      valueEncoding: 'STRING',
      partition: 0,
      headers: target === null ? [] : [{ key: 'dlq.topic', value: target, encoding: 'STRING' }],
    });
  await dead('retry-1', RETRY);
  await dead('lost', `${RETRY}-gone`);
  await dead('retry-2', RETRY);
  await dead('plain', null);

  await page.goto(`/#/clusters/${clusterId}/topics/${DEAD}`);
  await page.getByRole('button', { name: 'Redrive', exact: true }).click();
  const dialog = page.locator('app-redrive-dialog');
  await dialog.getByLabel('Header with the target topic').fill('dlq.topic');
  await dialog.getByRole('button', { name: 'Dry run' }).click();
  await expect(dialog.locator('.targets tbody tr')).toHaveText([new RegExp(`${RETRY}\\s*2`)]);
  await expect(dialog.getByLabel('Records naming a missing topic').locator('li')).toHaveText([`0:1 → ${RETRY}-gone`]);
  await expect(dialog.getByLabel('Records without the header').locator('li')).toHaveText(['0:3']);

  await dialog.getByRole('button', { name: 'Send', exact: true }).click();
  await expect(dialog.locator('.job-figures')).toHaveText(/^sent 2 .*skipped 2 · Done$/, { timeout: 30_000 });
  await dialog.getByRole('button', { name: 'Close', exact: true }).last().click();

  await browseFromEarliest(page, RETRY);
  await expect(rowKeys(page)).toHaveText(['retry-2', 'retry-1']);
});
