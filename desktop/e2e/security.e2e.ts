import { APIRequestContext } from '@playwright/test';
import { AGENT_ORIGIN } from './agent';
import { expect, test } from './fixtures';
import { addLocalCluster } from './local-cluster';

const SECURE_BOOTSTRAP = process.env['NERIO_KAFKA_SECURE_BOOTSTRAP'] ?? '';

/** Saves a connection to the broker with an authorizer, logged in as its super user; answers its id. */
async function addSecureCluster(request: APIRequestContext, name: string): Promise<string> {
  const created = await request.post(`${AGENT_ORIGIN}/api/v1/clusters`, {
    data: {
      name,
      bootstrapServers: SECURE_BOOTSTRAP,
      description: null,
      color: '#7d2f4f',
      securityProtocol: 'SASL_PLAINTEXT',
      saslMechanism: 'SCRAM_SHA_256',
      saslUsername: process.env['NERIO_KAFKA_SECURE_ADMIN'],
      saslPassword: process.env['NERIO_KAFKA_SECURE_ADMIN_PASSWORD'],
    },
  });
  expect(created.ok()).toBe(true);
  return ((await created.json()) as { id: string }).id;
}

test('a cluster without an authorizer shows that as the ACL view’s empty state, not as an error', async ({ page, request }) => {
  const clusterId = await addLocalCluster(request, `Plain ACLs ${Math.random().toString(36).slice(2, 8)}`);
  await page.goto(`/#/clusters/${clusterId}/overview`);
  await page.getByRole('navigation', { name: 'Main' }).getByRole('link', { name: 'ACLs' }).click();
  await expect(page.getByText('This cluster has no authorizer, so it has no ACLs.')).toBeVisible();
  await expect(page.getByRole('button', { name: 'New binding' })).toHaveCount(0);
  await expect(page.locator('app-toast-container')).not.toContainText('authorizer');
});

test.describe('with an authorizer', () => {
  test.skip(SECURE_BOOTSTRAP === '', 'no broker with an authorizer (scripts/kafka.sh start-secure)');

  test('creates bindings with the form, checks access, and deletes one after confirming', async ({ page, request }) => {
    test.setTimeout(120_000);
    const suffix = Math.random().toString(36).slice(2, 8);
    const who = `e2e-${suffix}`;
    const topic = `e2e-acl-${suffix}`;
    const clusterId = await addSecureCluster(request, `ACLs e2e ${suffix}`);
    try {
      await page.goto(`/#/clusters/${clusterId}/acls`);
      await expect(page.getByRole('heading', { name: 'ACLs', level: 1 })).toBeVisible();

      await test.step('the form: a bare name gets "User:", two operations make two bindings', async () => {
        await page.getByRole('button', { name: 'New binding' }).click();
        const form = page.getByRole('form', { name: 'New binding' });
        const principal = form.getByLabel('Principal');
        await principal.fill(who);
        await principal.blur();
        await expect(principal).toHaveValue(`User:${who}`);
        await form.getByLabel('Resource name').fill(topic);
        await form.getByLabel('WRITE', { exact: true }).check();
        await form.getByRole('button', { name: 'Create' }).click();
        await expect(page.locator('app-toast-container')).toContainText('2 bindings created');
      });

      await test.step('the list, filtered by principal', async () => {
        const filters = page.getByRole('form', { name: 'Filters' });
        await filters.getByLabel('Principal').fill(who);
        await filters.getByRole('button', { name: 'Filter' }).click();
        const rows = page.locator('table[aria-label="ACL bindings"] tbody tr');
        await expect(rows).toHaveCount(2);
        await expect(rows.nth(0)).toContainText('READ');
        await expect(rows.nth(1)).toContainText('WRITE');
      });

      await test.step('check access: WRITE implies DESCRIBE; nothing allows DELETE', async () => {
        await page.getByRole('button', { name: 'Check access' }).first().click();
        const check = page.getByRole('form', { name: 'Check access' });
        await check.getByLabel('Principal').fill(`User:${who}`);
        await check.getByLabel('Resource name').fill(topic);
        await check.getByLabel('Operation').selectOption('DESCRIBE');
        await check.getByRole('button', { name: 'Check access' }).click();
        await expect(check.getByRole('status')).toContainText('Allowed');
        await expect(check.getByRole('status')).toContainText('Decided by:');
        await check.getByLabel('Operation').selectOption('DELETE');
        await check.getByRole('button', { name: 'Check access' }).click();
        await expect(check.getByRole('status')).toContainText('Not allowed');
        await expect(check.getByRole('status')).toContainText('No binding allows');
      });

      await test.step('a delete names the binding and waits for the confirmation', async () => {
        const rows = page.locator('table[aria-label="ACL bindings"] tbody tr');
        await rows.nth(1).getByRole('button', { name: 'Delete' }).click();
        const confirm = page.locator('app-confirm-dialog');
        await expect(confirm).toContainText(`ALLOW WRITE on TOPIC ${topic} (LITERAL) for User:${who} from *`);
        await confirm.getByRole('button', { name: 'Delete' }).click();
        await expect(rows).toHaveCount(1);
        await expect(rows.nth(0)).toContainText('READ');
      });
    } finally {
      await request.post(`${AGENT_ORIGIN}/api/v1/clusters/${clusterId}/acls/delete`, {
        data: { filters: [{ principal: `User:${who}` }], dryRun: false },
      });
    }
  });

  test('the user form asks for the password twice; a user is listed without it and deleted after confirming', async ({ page, request }) => {
    test.setTimeout(120_000);
    const user = `e2e-user-${Math.random().toString(36).slice(2, 8)}`;
    const clusterId = await addSecureCluster(request, `Users e2e ${user}`);
    await page.goto(`/#/clusters/${clusterId}/users`);
    await page.getByRole('button', { name: 'New user' }).click();
    const form = page.getByRole('form', { name: 'User' });
    await form.getByLabel('User name').fill(user);
    await form.getByLabel('Password', { exact: true }).fill('first-secret');
    await form.getByLabel('Password again').fill('other-secret');
    await expect(form.getByRole('alert')).toHaveText('The two passwords differ.');
    await expect(form.getByRole('button', { name: 'Save' })).toBeDisabled();
    await form.getByLabel('Password again').fill('first-secret');
    await form.getByRole('button', { name: 'Save' }).click();

    const row = page.locator('table[aria-label="SCRAM users"] tbody tr').filter({ hasText: user });
    await expect(row).toContainText('SCRAM_SHA_512 · 8192');
    await expect(page.locator('body')).not.toContainText('first-secret');
    await row.getByRole('button', { name: 'Delete' }).click();
    const confirm = page.locator('app-confirm-dialog');
    await expect(confirm).toContainText(`Delete the SCRAM user ${user}`);
    await confirm.getByRole('button', { name: 'Delete' }).click();
    await expect(row).toHaveCount(0);
  });
});

test('a quota typed in a new entity’s row is saved, shown after a reload, and removed after confirming', async ({ page, request }) => {
  const client = `e2e-client-${Math.random().toString(36).slice(2, 8)}`;
  const clusterId = await addLocalCluster(request, `Quotas e2e ${client}`);
  await page.goto(`/#/clusters/${clusterId}/quotas`);
  const entity = page.getByRole('form', { name: 'New entity' });
  await entity.getByLabel('Client ID').fill(client);
  await entity.getByRole('button', { name: 'Add entity' }).click();
  const rate = page.getByLabel(`producer_byte_rate of client ${client}`);
  await rate.fill('1048576');
  await rate.press('Enter');
  await expect(page.locator('app-toast-container')).toContainText('Quotas saved');

  await page.reload();
  await expect(page.getByLabel(`producer_byte_rate of client ${client}`)).toHaveValue('1048576');
  const row = page.locator('table[aria-label="Quotas"] tbody tr').filter({ has: page.getByLabel(`producer_byte_rate of client ${client}`) });
  await row.getByRole('button', { name: 'Remove quotas' }).click();
  await page.locator('app-confirm-dialog').getByRole('button', { name: 'Remove' }).click();
  await expect(page.getByLabel(`producer_byte_rate of client ${client}`)).toHaveValue('');
  await page.getByRole('button', { name: 'Refresh' }).click();
  await expect(row).toHaveCount(0);
});
