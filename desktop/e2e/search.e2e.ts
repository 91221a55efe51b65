import { readFileSync } from 'node:fs';
import { Page } from '@playwright/test';
import { KAFKA_BOOTSTRAP, call, expect, test } from './fixtures';
import { createTopic, deleteTopic } from './kafka';

// One topic of three partitions written once; the tests only read it.
test.describe.configure({ mode: 'serial' });

const SUFFIX = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
const TOPIC = `e2e-search-${SUFFIX}`;
const BIG_TOPIC = `e2e-search-big-${SUFFIX}`;
let clusterId = '';

interface Written {
  key: string;
  value: string;
  partition: number;
  offset: number;
}
const written: Written[] = [];

/** Writes a record through the agent without a partition, so the key's own partition takes it. */
async function produce(key: string, value: string): Promise<void> {
  const at = await call<{ partition: number; offset: number }>('POST', `/clusters/${clusterId}/topics/${TOPIC}/messages`, {
    key,
    keyEncoding: 'STRING',
    value,
    valueEncoding: 'STRING',
    partition: null,
    headers: [{ key: 'source', value: 'e2e', encoding: 'STRING' }],
  });
  written.push({ key, value, ...at });
}

test.beforeAll(async () => {
  const cluster = await call<{ id: string }>('POST', '/clusters', {
    name: `Search e2e ${SUFFIX}`,
    bootstrapServers: KAFKA_BOOTSTRAP,
    securityProtocol: 'PLAINTEXT',
  });
  clusterId = cluster.id;
  await call('POST', `/clusters/${clusterId}/topics`, { name: TOPIC, partitions: 3, replicationFactor: 1, configs: {} });
  for (let id = 1; id <= 9; id++) {
    const note = id === 4 ? 'Rush delivery, "fragile"' : 'standard';
    await produce(`order-${id}`, JSON.stringify({ customer: { id: id * 10, tier: id % 2 ? 'gold' : 'basic' }, note }));
  }
  await produce('memo', 'plain text, not JSON: call customer 40');
});

test.afterAll(async () => {
  if (clusterId) {
    await call('DELETE', `/clusters/${clusterId}/topics/${TOPIC}`);
    await call('DELETE', `/clusters/${clusterId}`);
  }
});

const rowKeys = (page: Page) => page.locator('.list-pane .row .row-key');
const filterField = (page: Page) => page.getByRole('textbox', { name: 'Filter' });
const figures = (page: Page) => page.locator('.figures');

async function openSearch(page: Page): Promise<void> {
  await page.goto(`/#/clusters/${clusterId}/topics/${TOPIC}/messages`);
  await page.getByRole('tab', { name: 'Search' }).click();
  await expect(page.getByText('Search this topic')).toBeVisible();
}

/** Replaces the filter's text by typing, as a user would. */
async function typeFilter(page: Page, text: string): Promise<void> {
  await filterField(page).click();
  await page.keyboard.press('ControlOrMeta+a');
  await page.keyboard.press('Delete');
  if (text) await page.keyboard.type(text);
  await page.keyboard.press('Escape');
}

/** Runs the search and waits until it has ended; gives the query the agent received. */
async function search(page: Page): Promise<URLSearchParams> {
  const request = page.waitForRequest((r) => r.url().includes('/messages/search?'));
  await page.getByRole('button', { name: 'Search', exact: true }).click();
  const query = new URL((await request).url()).searchParams;
  await expect(figures(page)).toContainText('done', { timeout: 30_000 });
  return query;
}

test('finds records by a JSON field, by key and by text, and says what an empty search read', async ({ page }) => {
  await openSearch(page);

  // The filter completes its variable names, and a nested JSON field matches.
  await filterField(page).click();
  await page.keyboard.type('val');
  await page.locator('.cm-tooltip-autocomplete li').filter({ hasText: /^value/ }).click();
  await expect(filterField(page)).toHaveText('value');
  await page.keyboard.type('.customer.id >= 70 && value.customer.tier == "gold"');
  await page.keyboard.press('Escape');
  let query = await search(page);
  expect(query.get('filter')).toBe('value.customer.id >= 70 && value.customer.tier == "gold"');
  // Matches arrive per partition, so the two may come in either order.
  await expect.poll(async () => (await rowKeys(page).allTextContents()).sort()).toEqual(['order-7', 'order-9']);
  await expect(page.locator('.record-count')).toHaveText('2 matches');
  await expect(figures(page)).toContainText(/scanned 10 · matched 2/);
  // The first match is shown in the same viewer as browse.
  await expect(page.locator('.detail-pane .cm-content')).toContainText('"tier": "gold"');

  // A key reads only the partition the key's producer chose.
  await typeFilter(page, '');
  await page.getByLabel('Key', { exact: true }).fill('order-4');
  query = await search(page);
  expect([query.get('key'), query.has('filter')]).toEqual(['order-4', false]);
  const order4 = written.find((w) => w.key === 'order-4')!;
  await expect(page.locator('.list-pane .row-position')).toHaveText([`${order4.partition}:${order4.offset}`]);
  await expect(figures(page)).toContainText(`partition ${order4.partition}`);
  const inPartition = written.filter((w) => w.partition === order4.partition).length;
  await expect(figures(page)).toContainText(`scanned ${inPartition} ·`);

  // Text: any case, in the key or the value, JSON or not.
  await page.getByLabel('Key', { exact: true }).fill('');
  await page.getByLabel('Text', { exact: true }).fill('CUSTOMER 40');
  await search(page);
  await expect(rowKeys(page)).toHaveText(['memo']);
  await page.getByLabel('Text', { exact: true }).fill('rush DELIVERY');
  await search(page);
  await expect(rowKeys(page)).toHaveText(['order-4']);

  // Nothing found: the sentence says what was read, never "No messages".
  await page.getByLabel('Text', { exact: true }).fill('no such text anywhere');
  await search(page);
  await expect(page.getByText(`No match in 10 records of ${TOPIC}, earliest → now.`)).toBeVisible();
  await expect(page.getByText('No messages')).toHaveCount(0);

  // A filter that does not compile: the agent's sentence under the field, and the field described by it.
  await page.getByLabel('Text', { exact: true }).fill('');
  await typeFilter(page, 'vlue.customer.id == 1');
  await page.getByRole('button', { name: 'Search', exact: true }).click();
  const error = page.locator('#search-filter-error');
  await expect(error).toContainText(/column \d+/);
  await expect(error).toContainText('vlue');
  await expect(filterField(page)).toHaveAttribute('aria-describedby', 'search-filter-error');
  // Editing the filter clears the sentence.
  await filterField(page).click();
  await page.keyboard.type(' ');
  await expect(error).toHaveCount(0);
});

test('exports the matches of the search to NDJSON and CSV', async ({ page }) => {
  await openSearch(page);
  await typeFilter(page, 'value.customer.tier == "basic"');
  const expected = written.filter((w) => w.value.includes('"basic"'));

  const [ndjson] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Export' }).click()]);
  expect(new URL(ndjson.url()).searchParams.get('format')).toBe('ndjson');
  expect(new URL(ndjson.url()).searchParams.get('filter')).toBe('value.customer.tier == "basic"');
  const lines = readFileSync(await ndjson.path(), 'utf8').trimEnd().split('\n');
  const records = lines.map((line) => JSON.parse(line) as { key: string; value: string; partition: number; offset: number });
  const byKey = (a: { key: string }, b: { key: string }) => a.key.localeCompare(b.key);
  expect(records.map(({ key, value, partition, offset }) => ({ key, value, partition, offset })).sort(byKey)).toEqual(
    expected.map(({ key, value, partition, offset }) => ({ key, value, partition, offset })).sort(byKey),
  );

  // CSV: a header row, and the note's comma and quotes quoted as RFC 4180 says.
  await page.getByLabel('Export format').selectOption('csv');
  await page.getByLabel('Text', { exact: true }).fill('rush');
  await typeFilter(page, '');
  const [csv] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Export' }).click()]);
  const text = readFileSync(await csv.path(), 'utf8');
  const [header, ...rows] = text.trimEnd().split(/\r?\n/);
  expect(header).toBe('partition,offset,timestamp,key,value,headers');
  expect(rows).toHaveLength(1);
  const order4 = written.find((w) => w.key === 'order-4')!;
  expect(rows[0]).toContain(`${order4.partition},${order4.offset},`);
  expect(rows[0]).toContain(`order-4,"${order4.value.replaceAll('"', '""')}"`);
});

test('stops a long search and keeps what it read', async ({ page }) => {
  createTopic(BIG_TOPIC, 2, 300_000);
  try {
    await page.goto(`/#/clusters/${clusterId}/topics/${BIG_TOPIC}/messages`);
    await page.getByRole('tab', { name: 'Search' }).click();
    await typeFilter(page, 'value == "never written"');
    await page.getByRole('button', { name: 'Search', exact: true }).click();

    // While it runs: Stop, progress, and a searching line rather than "no messages".
    const stop = page.getByRole('button', { name: 'Stop' });
    await expect(stop).toBeVisible();
    await expect(page.getByText('Searching…')).toBeVisible();
    await expect(page.getByText(/No match|No messages/)).toHaveCount(0);
    await expect(figures(page)).toContainText(/scanned [1-9]/, { timeout: 20_000 });
    await stop.click();

    await expect(figures(page)).toContainText('stopped');
    await expect(page.getByRole('button', { name: 'Search', exact: true })).toBeVisible();
    const sentence = page.getByText(new RegExp(`^No match in [\\d,]+ records? of ${BIG_TOPIC}, earliest → now, before the search was stopped\\.$`));
    await expect(sentence).toBeVisible();
    const scanned = Number((await sentence.innerText()).match(/No match in ([\d,]+)/)![1].replaceAll(',', ''));
    expect(scanned).toBeLessThan(600_000);
    // The bar stays where the scan stopped.
    const bar = page.getByRole('progressbar', { name: 'Search progress' });
    expect(await bar.evaluate((el) => (el as HTMLProgressElement).value)).toBeLessThan(100);
  } finally {
    deleteTopic(BIG_TOPIC);
  }
});
