import { readFileSync } from 'node:fs';
import { Page } from '@playwright/test';
import { KAFKA_BOOTSTRAP, call, expect, test } from './fixtures';

// The tests run in order on one topic of three partitions: what one produces, the next reads.
test.describe.configure({ mode: 'serial' });

const SUFFIX = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
const TOPIC = `e2e-messages-${SUFFIX}`;
const BIG_ID = '12345678901234567890123';
const ORDER = `{"id":${BIG_ID},"price":1.0,"tags":["a"]}`;
const ORDER_PRETTY = `{\n  "id": ${BIG_ID},\n  "price": 1.0,\n  "tags": [\n    "a"\n  ]\n}`;
let clusterId = '';

/** Writes one record through the agent, as another producer would while the console watches. */
function produce(record: { key: string; value: string; partition: number }): Promise<{ partition: number; offset: number }> {
  return call('POST', `/clusters/${clusterId}/topics/${TOPIC}/messages`, {
    ...record,
    keyEncoding: 'STRING',
    valueEncoding: 'STRING',
    headers: [],
  });
}

test.beforeAll(async () => {
  const cluster = await call<{ id: string }>('POST', '/clusters', {
    name: `Messages e2e ${SUFFIX}`,
    bootstrapServers: KAFKA_BOOTSTRAP,
    securityProtocol: 'PLAINTEXT',
  });
  clusterId = cluster.id;
  await call('POST', `/clusters/${clusterId}/topics`, { name: TOPIC, partitions: 3, replicationFactor: 1, configs: {} });
});

test.afterAll(async () => {
  if (clusterId) {
    await call('DELETE', `/clusters/${clusterId}/topics/${TOPIC}`);
    await call('DELETE', `/clusters/${clusterId}`);
  }
});

const messagesPath = () => `/#/clusters/${clusterId}/topics/${TOPIC}/messages`;
const toasts = (page: Page) => page.locator('app-toast-container');
const rows = (page: Page) => page.locator('.list-pane .row .row-position');
const detail = (page: Page) => page.locator('.detail-pane');
const viewerText = (page: Page) => detail(page).locator('.cm-content');

async function readWith(page: Page, fields: { from?: string; partition?: string; offset?: string; timestamp?: string; limit?: string }) {
  if (fields.from) await page.getByLabel('From').selectOption(fields.from);
  if (fields.partition !== undefined) await page.getByLabel('Partition').fill(fields.partition);
  if (fields.offset !== undefined) await page.getByLabel('Offset').fill(fields.offset);
  if (fields.timestamp !== undefined) await page.getByLabel('Timestamp').fill(fields.timestamp);
  if (fields.limit !== undefined) await page.getByLabel('Limit').fill(fields.limit);
  const request = page.waitForRequest((r) => r.url().includes('/messages?'));
  await page.getByRole('button', { name: 'Load', exact: true }).click();
  return new URL((await request).url()).searchParams;
}

test('produces records with headers, a tombstone and binary bytes', async ({ page }) => {
  await page.goto(`/#/clusters/${clusterId}/topics/${TOPIC}/produce`);
  await expect(page.getByRole('heading', { name: `Produce to ${TOPIC}` })).toBeVisible();
  await expect(page.getByRole('navigation', { name: 'Breadcrumb' })).toHaveText(new RegExp(`Clusters\\s*Topics\\s*${TOPIC}\\s*Produce`));

  // A JSON value: prettified with its numbers exactly as typed, previewed as it is typed.
  await page.getByLabel('Key', { exact: true }).fill('order-1');
  const value = page.getByLabel('Value', { exact: true });
  await value.fill('not json');
  await page.getByRole('button', { name: 'Validate JSON' }).click();
  await expect(page.locator('.json-error')).toContainText('not valid JSON');
  await value.fill(ORDER);
  await expect(page.locator('.preview .cm-content')).toContainText(`"id": ${BIG_ID},`);
  await page.getByRole('button', { name: 'Prettify JSON' }).click();
  await expect(value).toHaveValue(ORDER_PRETTY);
  await expect(page.locator('.json-error')).toHaveCount(0);

  await expect(page.getByText('No headers.')).toBeVisible();
  const headers = [['trace-id', 'abc-123'], ['source', 'e2e'], ['  ', 'dropped']];
  for (const [i, [name, text]] of headers.entries()) {
    await page.getByRole('button', { name: 'Add' }).click();
    await expect(page.locator('.header-row')).toHaveCount(i + 1);
    await page.getByLabel(`Header ${i + 1} name`).fill(name);
    await page.getByLabel(`Header ${i + 1} value`).fill(text);
  }
  await page.getByRole('button', { name: 'Remove header' }).nth(2).click();
  await expect(page.locator('.header-row')).toHaveCount(2);
  await page.getByLabel('Partition').fill('0');
  await page.getByRole('button', { name: 'Produce message' }).click();
  await expect(toasts(page)).toContainText('Message produced');
  await expect(page.locator('.result-box')).toContainText(/Produced\s*partition 0 · offset 0/);

  // A tombstone: no key, the value field gives way to the note.
  await page.getByLabel('Key', { exact: true }).fill('   ');
  await page.getByLabel('Value encoding').selectOption('NULL');
  await expect(page.getByText('A null value (tombstone) will be produced.')).toBeVisible();
  await expect(value).toHaveCount(0);
  await page.getByRole('button', { name: 'Produce message' }).click();
  await expect(page.locator('.result-box')).toContainText('partition 0 · offset 1');

  // Bytes that are not UTF-8, given in base64; the JSON preview is only for STRING values.
  await page.getByLabel('Key', { exact: true }).fill('bin');
  await page.getByLabel('Value encoding').selectOption('BASE64');
  await expect(value).toHaveAttribute('placeholder', 'base64-encoded bytes');
  await value.fill('AAEC/w==');
  await expect(page.locator('.preview')).toHaveCount(0);
  await page.getByRole('button', { name: 'Produce message' }).click();
  await expect(page.locator('.result-box')).toContainText('partition 0 · offset 2');

  // A refused record: the agent's sentence in the box, the last success still beside it.
  await value.fill('not base64 !');
  await page.getByRole('button', { name: 'Produce message' }).click();
  await expect(page.locator('.error-box')).toBeVisible();
  expect((await page.locator('.error-box').innerText()).length).toBeGreaterThan(10);
  await expect(page.locator('.result-box')).toContainText('partition 0 · offset 2');

  // A negative partition sends nothing.
  const sent: string[] = [];
  page.on('request', (r) => sent.push(r.method()));
  await page.getByLabel('Partition').fill('-1');
  await page.getByRole('button', { name: 'Produce message' }).click();
  await page.waitForTimeout(300);
  expect(sent.filter((m) => m === 'POST')).toEqual([]);
});

test('browses the records from each position', async ({ page }) => {
  for (const partition of [1, 2]) {
    await produce({ key: `p${partition}`, value: `on partition ${partition}`, partition });
  }
  await page.goto(messagesPath());
  await expect(page.getByRole('heading', { name: TOPIC, level: 1 })).toBeVisible();

  // The opening read: LATEST, all partitions, limit 100; newest first, the top one selected.
  await expect(page.locator('.record-count')).toHaveText('5 records');
  await expect(page.locator('.list-pane .badge')).toHaveCount(0);
  const detailHead = detail(page).locator('.detail-head');
  await expect(page.locator('.row-selected')).toHaveCount(1);

  // The binary record: base64 text and its key (the form kept its headers, so it has them too).
  await rows(page).filter({ hasText: '0:2' }).click();
  await expect(detailHead).toContainText(/partition 0\s*offset 2\s*\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\s*4 B/);
  await expect(detail(page).getByText('· BASE64')).toBeVisible();
  await expect(detail(page).locator('.key-box')).toHaveText('bin');
  await expect(viewerText(page)).toHaveText('AAEC/w==');
  await expect(detail(page).getByText('Headers (2)')).toBeVisible();

  // A record without headers has no headers section.
  await rows(page).filter({ hasText: '1:0' }).click();
  await expect(viewerText(page)).toHaveText('on partition 1');
  await expect(detail(page).getByText(/^Headers/)).toHaveCount(0);

  // The tombstone: no key section, an empty value.
  await rows(page).filter({ hasText: '0:1' }).click();
  await expect(detail(page).locator('.key-box')).toHaveCount(0);
  await expect(detail(page).getByText('· NULL')).toBeVisible();

  // The JSON record: headers in order, the value pretty-printed with its numbers as produced.
  await rows(page).filter({ hasText: '0:0' }).click();
  await expect(page.locator('.row-selected .row-position')).toHaveText('0:0');
  await expect(page.locator('.row-selected .row-key')).toHaveText('order-1');
  await expect(detail(page).getByText('Headers (2)')).toBeVisible();
  await expect(detail(page).locator('.header-line')).toHaveText([/trace-id\s*abc-123/, /source\s*e2e/]);
  await expect(viewerText(page)).toHaveText(ORDER_PRETTY.split('\n').join(''));
  await expect(detail(page).locator('.cm-gutterElement')).toContainText(['1', '7']);

  // EARLIEST on partition 0 with a limit: the oldest records, cut by the limit.
  await expect(page.getByLabel('Offset')).toHaveCount(0);
  let query = await readWith(page, { from: 'EARLIEST', partition: '0', limit: '2' });
  expect([...query.entries()]).toEqual([['position', 'EARLIEST'], ['limit', '2'], ['partition', '0']]);
  await expect(rows(page)).toHaveText(['0:1', '0:0']);
  await expect(page.locator('.list-pane .badge')).toHaveText('limit reached');

  // OFFSET shows its field, and reads from there on.
  await page.getByLabel('From').selectOption('OFFSET');
  await expect(page.getByLabel('Timestamp')).toHaveCount(0);
  query = await readWith(page, { offset: '1', limit: '100' });
  expect([...query.entries()]).toEqual([['position', 'OFFSET'], ['limit', '100'], ['partition', '0'], ['offset', '1']]);
  await expect(rows(page)).toHaveText(['0:2', '0:1']);
  await expect(page.locator('.list-pane .badge')).toHaveCount(0);

  // TIMESTAMP: the local minute typed is sent as epoch milliseconds; a time to come reads nothing.
  await page.getByLabel('From').selectOption('TIMESTAMP');
  await expect(page.getByLabel('Offset')).toHaveCount(0);
  const local = (date: Date) => {
    const pad = (n: number) => String(n).padStart(2, '0');
    return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T${pad(date.getHours())}:${pad(date.getMinutes())}`;
  };
  const future = local(new Date(Date.now() + 10 * 60_000));
  query = await readWith(page, { partition: '', timestamp: future });
  expect(query.get('timestamp')).toBe(String(await page.evaluate((text) => new Date(text).getTime(), future)));
  expect(query.has('offset')).toBe(false);
  await expect(page.locator('.record-count')).toHaveText('0 records');
  await expect(page.getByText('No messages')).toBeVisible();
  await expect(detail(page).getByText('Select a message')).toBeVisible();
  await readWith(page, { timestamp: local(new Date(Date.now() - 30 * 60_000)) });
  await expect(page.locator('.record-count')).toHaveText('5 records');

  // LATEST on all partitions: the newest record of each partition is among the newest three.
  query = await readWith(page, { from: 'LATEST', limit: '3' });
  expect([...query.entries()]).toEqual([['position', 'LATEST'], ['limit', '3']]);
  await expect(rows(page)).toHaveCount(3);
  await expect(page.locator('.list-pane .badge')).toHaveText('limit reached');
  expect((await rows(page).allTextContents()).sort()).toEqual(['0:2', '1:0', '2:0']);
});

test('follows the live tail while records are produced, then stops it', async ({ page }) => {
  await page.goto(messagesPath());
  await expect(page.locator('.record-count')).toHaveText('5 records');
  await page.getByLabel('Partition').fill('1');
  await page.getByRole('button', { name: 'Live tail' }).click();
  await expect(page.locator('.badge-live')).toHaveText('LIVE');
  await expect(page.getByRole('button', { name: 'Load', exact: true })).toBeDisabled();
  await expect(page.locator('.record-count')).toHaveText('0 records');

  // Give the stream a moment to open at the end of the partition, then write to it and beside it.
  await page.waitForTimeout(1500);
  for (const [partition, text] of [[1, 'live one'], [0, 'elsewhere'], [1, 'live two'], [1, 'live three']] as const) {
    await produce({ key: 'live', value: text, partition });
  }
  await expect(rows(page)).toHaveText(['1:3', '1:2', '1:1'], { timeout: 15_000 });
  // The first arrival was selected, and stays selected while more arrive.
  await expect(page.locator('.row-selected .row-position')).toHaveText('1:1');
  await expect(viewerText(page)).toHaveText('live one');

  // Stop ends the stream and reads again at once with the form as it stands.
  const browse = page.waitForRequest((r) => r.url().includes('/messages?'));
  await page.getByRole('button', { name: 'Stop' }).click();
  expect(new URL((await browse).url()).searchParams.get('partition')).toBe('1');
  await expect(page.locator('.badge-live')).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Load', exact: true })).toBeEnabled();
  await expect(rows(page)).toHaveText(['1:3', '1:2', '1:1', '1:0']);
});

test('downloads a value under its file name and copies one', async ({ page, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const compact = await produce({ key: 'compact', value: ORDER, partition: 2 });
  await page.goto(messagesPath());
  await rows(page).filter({ hasText: `2:${compact.offset}` }).click();
  await expect(viewerText(page)).toHaveText(ORDER_PRETTY.split('\n').join(''));

  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Download value' }).click()]);
  expect(download.suggestedFilename()).toBe(`${TOPIC}-p2-o${compact.offset}.txt`);
  // The value as received, not as the viewer pretty-prints it.
  expect(readFileSync(await download.path(), 'utf8')).toBe(ORDER);

  await rows(page).filter({ hasText: '2:0' }).click();
  await page.getByRole('button', { name: 'Copy value' }).click();
  await expect(toasts(page)).toContainText('Copied to clipboard');
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('on partition 2');
});

test('opens a value of a megabyte without freezing the window', async ({ page }) => {
  // 1,000,000 bytes of JSON whose ids lie beyond double precision (no quotes, so the request stays under 1 MiB).
  const items = Array.from({ length: 20_000 }, (_, i) => `[${BIG_ID}${i},${i}.50,1e400,-0]`);
  const value = `[${items.join(',')}]`.padEnd(1_000_000, ' ');
  const big = await produce({ key: 'big', value, partition: 1 });

  // The longest stretch the page could not answer: long tasks, and the widest gap between two frames.
  await page.addInitScript(() => {
    const w = window as unknown as { longest: number; worstFrame: number };
    w.longest = 0;
    w.worstFrame = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) w.longest = Math.max(w.longest, entry.duration);
    }).observe({ type: 'longtask' });
    let last = performance.now();
    const frame = (now: number) => {
      w.worstFrame = Math.max(w.worstFrame, now - last);
      last = now;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  await page.goto(messagesPath());
  await expect(page.locator('.record-count')).not.toHaveText('0 records');
  await page.evaluate(() => Object.assign(window, { longest: 0, worstFrame: 0 }));
  await readWith(page, { from: 'OFFSET', partition: '1', offset: String(big.offset), limit: '1' });
  await expect(detail(page).locator('.detail-head')).toContainText('1,000,000 B');
  await expect(viewerText(page)).toContainText(`[    ${BIG_ID}0,    0.50,    1e400,    -0  ],`);
  await page.locator('.detail-pane .cm-scroller').evaluate((scroller) => (scroller.scrollTop = scroller.scrollHeight / 2));
  await expect(viewerText(page)).toContainText(new RegExp(`${BIG_ID}(9\\d{3}|10\\d{3}),    \\d+\\.50,    1e400`));
  await page.waitForTimeout(1000);
  const { longest, worstFrame } = await page.evaluate(() => {
    const w = window as unknown as { longest: number; worstFrame: number };
    return { longest: w.longest, worstFrame: w.worstFrame };
  });
  console.log(`1 MB value: longest task ${Math.round(longest)} ms, widest frame gap ${Math.round(worstFrame)} ms`);
  // A frozen window would stall for seconds; opening this value must not.
  expect(worstFrame).toBeLessThan(2_000);
});
