import { KAFKA_BOOTSTRAP, expect, test } from './fixtures';

test('adds, tests, inspects, edits and deletes a cluster against the real agent and broker', async ({ page }) => {
  await page.goto('/');
  await expect(page).toHaveURL(/#\/clusters$/);
  await expect(page.getByRole('heading', { name: 'Clusters', level: 1 })).toBeVisible();
  await expect(page.getByText('No clusters yet')).toBeVisible();

  // Add through the form, testing the unsaved settings first.
  await page.getByRole('button', { name: 'Add cluster' }).first().click();
  const dialog = page.locator('app-cluster-form-dialog');
  await expect(dialog.getByRole('heading', { name: 'Add cluster' })).toBeVisible();
  await dialog.getByLabel('Name').fill('  Local e2e  ');
  await dialog.getByLabel('Bootstrap servers').fill(KAFKA_BOOTSTRAP);
  await dialog.getByLabel('Description').fill('Single-node KRaft broker');
  await dialog.getByRole('button', { name: 'Colour #2f7d4f' }).click();
  await dialog.getByRole('button', { name: 'Test connection' }).click();
  const result = dialog.locator('.result');
  await expect(result).toHaveClass(/result-ok/, { timeout: 20_000 });
  await expect(result.locator('.result-meta')).toHaveText(/^cluster \S+ · 1 brokers · \d+ms$/);
  await dialog.getByRole('button', { name: 'Add cluster' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(page.locator('app-toast-container')).toContainText('Cluster added');

  const card = page.getByRole('button', { name: 'Local e2e', exact: true });
  await expect(card).toContainText('Single-node KRaft broker');
  await expect(card).toContainText('PLAINTEXT');
  await expect(card.locator('.servers')).toHaveAttribute('title', KAFKA_BOOTSTRAP);

  // The card's own test reports through a toast and leaves the card closed.
  await card.getByRole('button', { name: 'Test connection' }).click();
  await expect(page.locator('app-toast-container')).toContainText('Local e2e: connected', { timeout: 20_000 });
  await expect(page).toHaveURL(/#\/clusters$/);

  // The overview shows the saved connection and the live broker.
  await card.click();
  await expect(page).toHaveURL(/#\/clusters\/[^/]+\/overview$/);
  await expect(page.getByRole('heading', { name: 'Local e2e', level: 1 })).toBeVisible();
  await expect(page.getByRole('navigation', { name: 'Breadcrumb' })).toHaveText(/Clusters\s*Overview/);
  await expect(page.getByText('Active cluster')).toBeVisible();
  const [host, port] = KAFKA_BOOTSTRAP.split(':');
  const brokers = page.getByRole('table', { name: 'Brokers' });
  await expect(brokers.locator('tbody tr')).toHaveCount(1, { timeout: 20_000 });
  await expect(brokers.locator('tbody tr td').nth(1)).toHaveText(host);
  await expect(brokers.locator('tbody tr td').nth(2)).toHaveText(port);
  await expect(page.getByText('Cluster added on')).toBeVisible();
  await expect(page.locator('.facts')).toContainText(/\w{3} \d{1,2}, \d{4}, \d{1,2}:\d{2}:\d{2}\s(AM|PM)/);

  await page.getByRole('tab', { name: 'Configuration' }).click();
  const configs = page.getByRole('table', { name: 'Configuration' }).locator('tbody tr');
  await expect(configs.first()).toBeVisible();
  const total = await configs.count();
  expect(total).toBeGreaterThan(20);
  await page.getByPlaceholder('Filter config…').fill('SEGMENT');
  await expect(configs.filter({ hasText: 'log.segment.bytes' }).first()).toBeVisible();
  // A key cell holds the name, then an "ro" badge for read-only entries.
  const keys = (await configs.locator('td.key').allTextContents()).map((text) => text.trim().replace(/\s+ro$/, ''));
  expect(keys).toContain('log.segment.bytes');
  expect(keys.length).toBeLessThan(total);
  for (const key of keys) {
    expect(key.toLowerCase()).toContain('segment');
  }
  await page.getByRole('tab', { name: 'Overview' }).click();
  await page.getByRole('tab', { name: 'Configuration' }).click();
  await expect(page.getByPlaceholder('Filter config…')).toHaveValue('SEGMENT');

  // Edit: the header takes the new name at once.
  await page.getByRole('button', { name: 'Edit' }).click();
  await expect(dialog.getByRole('heading', { name: 'Edit cluster' })).toBeVisible();
  await expect(dialog.getByLabel('Name')).toHaveValue('Local e2e');
  await dialog.getByLabel('Name').fill('Local renamed');
  await dialog.getByRole('button', { name: 'Save changes' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(page.getByRole('heading', { name: 'Local renamed', level: 1 })).toBeVisible();
  await expect(page.locator('app-toast-container')).toContainText('Cluster updated');

  // Delete through the confirm dialog; Escape first cancels.
  await page.getByRole('link', { name: 'Clusters' }).first().click();
  const renamed = page.getByRole('button', { name: 'Local renamed', exact: true });
  await renamed.getByRole('button', { name: 'Delete' }).click();
  const confirm = page.locator('app-confirm-dialog');
  await expect(confirm.getByRole('heading')).toHaveText('Delete “Local renamed”?');
  await page.keyboard.press('Escape');
  await expect(confirm).toHaveCount(0);
  await expect(renamed).toBeVisible();
  await renamed.getByRole('button', { name: 'Delete' }).click();
  await expect(confirm).toContainText('This removes the connection from Nerio. The Kafka cluster itself is not affected.');
  await confirm.getByRole('button', { name: 'Delete' }).click();
  await expect(page.locator('app-toast-container')).toContainText('Cluster deleted');
  await expect(page.getByText('No clusters yet')).toBeVisible();
});

test('keeps the form open with the agent’s message when a save is rejected', async ({ page }) => {
  await page.goto('/#/clusters');
  await page.getByRole('button', { name: 'Add cluster' }).first().click();
  const dialog = page.locator('app-cluster-form-dialog');
  await dialog.getByLabel('Name').fill('x'.repeat(151));
  await dialog.getByLabel('Bootstrap servers').fill(KAFKA_BOOTSTRAP);
  await dialog.getByRole('button', { name: 'Add cluster' }).click();
  // Over 150 characters nothing is sent and the dialog stays.
  await expect(dialog).toBeVisible();
  await expect(dialog.locator('.error-box')).toHaveCount(0);

  // Spaces pass the form's rule and are sent trimmed, so the agent is the one to refuse the empty name.
  await dialog.getByLabel('Name').fill('   ');
  await dialog.getByRole('button', { name: 'Add cluster' }).click();
  const formError = dialog.locator('.error-box');
  await expect(formError).toBeVisible();
  const message = (await formError.textContent())!.trim();
  expect(message.length).toBeGreaterThan(0);
  await expect(page.locator('app-toast-container .toast-error')).toContainText(message);
  await expect(dialog.getByLabel('Bootstrap servers')).toHaveValue(KAFKA_BOOTSTRAP);

  await dialog.getByLabel('Security protocol').selectOption('SASL_SSL');
  await expect(dialog.getByText('SASL authentication')).toBeVisible();
  await expect(dialog.getByText('SSL / TLS')).toBeVisible();
  await dialog.getByLabel('Mechanism').selectOption('OAUTHBEARER');
  await expect(dialog.getByLabel('Token endpoint URL')).toBeVisible();
  await expect(dialog.getByLabel('Username')).toHaveCount(0);
  await dialog.getByLabel('Security protocol').selectOption('PLAINTEXT');
  await expect(dialog.getByText('SASL authentication')).toHaveCount(0);
  await dialog.getByLabel('Close').click();
  await expect(dialog).toHaveCount(0);
});
