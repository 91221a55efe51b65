import { Page } from '@playwright/test';
import { KAFKA_BOOTSTRAP, call, expect, test } from './fixtures';

// One topic whose values go through the test registry (scripts/schema-registry.sh): what one test writes, the next reads.
test.describe.configure({ mode: 'serial' });

const REGISTRY = process.env['NERIO_SCHEMA_REGISTRY_URL'] ?? '';
const SUFFIX = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
const TOPIC = `e2e-schemas-${SUFFIX}`;
const SUBJECT = `${TOPIC}-value`;
const order = (...extra: object[]) =>
  JSON.stringify({
    type: 'record',
    name: 'Order',
    namespace: 'shop',
    fields: [{ name: 'id', type: 'string' }, { name: 'amount', type: 'long' }, ...extra],
  });
const V1 = order();
const V2 = order({ name: 'note', type: 'string', default: '' });
const V3 = order({ name: 'note', type: 'string', default: '' }, { name: 'channel', type: ['null', 'string'], default: null });
let clusterId = '';

test.skip(!REGISTRY, 'NERIO_SCHEMA_REGISTRY_URL is not set: start scripts/schema-registry.sh and source build/schema-registry/env.sh.');

test.beforeAll(async () => {
  // The subject's two versions are written straight into the registry, as another team's producer would have.
  for (const schema of [V1, V2]) {
    await call('POST', `/subjects/${SUBJECT}/versions`, { schema }, REGISTRY);
  }
  const cluster = await call<{ id: string }>('POST', '/clusters', {
    name: `Schemas e2e ${SUFFIX}`,
    bootstrapServers: KAFKA_BOOTSTRAP,
    securityProtocol: 'PLAINTEXT',
    schemaRegistryUrl: REGISTRY,
    schemaRegistryAuth: 'NONE',
  });
  clusterId = cluster.id;
  await call('POST', `/clusters/${clusterId}/topics`, { name: TOPIC, partitions: 1, replicationFactor: 1, configs: {} });
});

test.afterAll(async () => {
  if (clusterId) {
    await call('DELETE', `/clusters/${clusterId}/topics/${TOPIC}`);
    await call('DELETE', `/clusters/${clusterId}`);
  }
  if (REGISTRY) {
    await fetch(`${REGISTRY}/subjects/${SUBJECT}`, { method: 'DELETE' });
  }
});

const detail = (page: Page) => page.locator('.detail-pane');

test('an Avro record produced in the console is browsed decoded, and raw on the switch', async ({ page }) => {
  await page.goto(`/#/clusters/${clusterId}/topics/${TOPIC}/produce`);
  await page.getByLabel('Value encoding').selectOption('AVRO');
  await expect(page.getByLabel('Value subject')).toHaveValue(SUBJECT);
  await expect(page.getByLabel('Value schema version').locator('option')).toHaveText(['latest', '1', '2']);

  // JSON that does not fit the schema: the agent's sentence names the field.
  const value = page.getByLabel('Value', { exact: true });
  await value.fill('{"id":"o-1","amount":"12.5","note":"first"}');
  await page.getByRole('button', { name: 'Produce message' }).click();
  await expect(page.locator('.error-box')).toContainText('amount');

  await value.fill('{"id":"o-1","amount":1250,"note":"first"}');
  await page.getByRole('button', { name: 'Produce message' }).click();
  await expect(page.locator('.result-box')).toContainText('partition 0 · offset 0');

  await page.goto(`/#/clusters/${clusterId}/topics/${TOPIC}/messages`);
  await page.getByLabel('From').selectOption('EARLIEST');
  await page.getByRole('button', { name: 'Load', exact: true }).click();
  await expect(page.locator('.list-pane .row')).toHaveCount(1);
  await expect(page.locator('.list-pane .row-text')).toContainText('"amount":1250');
  await expect(detail(page).locator('.eyebrow').last()).toContainText(`Avro · id`);
  await expect(detail(page).locator('.eyebrow').last()).toContainText(`${SUBJECT} v2`);
  await expect(detail(page).locator('.cm-content')).toContainText('"id": "o-1",');

  const raw = page.getByRole('switch', { name: 'Raw' });
  await raw.click();
  await expect(raw).toHaveAttribute('aria-checked', 'true');
  await expect(detail(page).locator('.eyebrow').last()).toContainText('BASE64');
  await expect(detail(page).locator('.cm-content')).not.toContainText('"id"');
  await raw.click();
  await expect(detail(page).locator('.cm-content')).toContainText('"amount": 1250');
});

test('the Schemas view lists the subject, shows its versions and their diff, and registers a new version', async ({ page }) => {
  await page.goto(`/#/clusters/${clusterId}/overview`);
  await page.getByRole('navigation', { name: 'Main' }).getByRole('link', { name: 'Schemas' }).click();
  await expect(page.getByRole('heading', { name: 'Schemas' })).toBeVisible();
  await page.getByLabel('Search subjects').fill(TOPIC);
  const row = page.getByRole('table', { name: 'Subjects' }).locator('tbody tr');
  await expect(row).toHaveCount(1);
  await expect(row.locator('td')).toHaveText([SUBJECT, 'Avro', '2', /^\d+$/, /^[A-Z_]+$/, '']);

  await row.click();
  await expect(page.getByRole('heading', { name: SUBJECT })).toBeVisible();
  const versions = page.getByRole('region', { name: 'Versions' }).locator('.version');
  await expect(versions).toHaveText(['Version 1', 'Version 2']);
  await expect(page.locator('.schema-head')).toContainText('Version 2');
  await expect(page.locator('.schema-viewer .cm-content')).toContainText('"name": "note",');

  await page.getByLabel('Compare with').selectOption('1');
  const diff = page.getByLabel('Diff');
  await expect(diff.locator('.added')).toContainText(['"name": "note"']);
  await expect(diff.locator('.diff-line:not(.added):not(.removed)').first()).toHaveText(/^\s*\{$/);

  await page.getByLabel('New schema').fill(V3);
  await page.getByRole('button', { name: 'Register', exact: true }).click();
  await expect(page.locator('app-toast-container')).toContainText('Version 3 registered');
  await expect(versions).toHaveText(['Version 1', 'Version 2', 'Version 3']);
  await expect(page.locator('.schema-viewer .cm-content')).toContainText('"name": "channel",');
});
