import { AGENT_ORIGIN } from './agent';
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
  await expect(result.locator('.result-meta')).toHaveText(/^cluster \S+ · 1 broker · \d{1,3}(,\d{3})*ms$/);
  await dialog.getByRole('button', { name: 'Add cluster' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(page.locator('app-toast-container')).toContainText('Cluster added');

  const card = page.getByRole('button', { name: 'Local e2e', exact: true });
  await expect(card).toContainText('Single-node KRaft broker');
  await expect(card).toContainText('PLAINTEXT');
  await expect(card.locator('.servers')).toHaveText(KAFKA_BOOTSTRAP);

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
  await expect(page.locator('.facts')).toContainText(/\w{3} \d{1,2}, \d{4}, \d{1,2}:\d{2}:\d{2}\u202f(AM|PM)/);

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

test('long names and server lists stay inside their cards, and an unreachable cluster says so', async ({ page, request }) => {
  const name = `analytics-events-${'x'.repeat(100)}`;
  const servers = [1, 2, 3].map((i) => `broker-${i}.analytics.nerio-e2e.invalid:9092`).join(',');
  const created = await request.post(`${AGENT_ORIGIN}/api/v1/clusters`, {
    data: { name, bootstrapServers: servers, description: null, color: '#c9782a', securityProtocol: 'PLAINTEXT' },
  });
  expect(created.ok()).toBe(true);
  const { id } = (await created.json()) as { id: string };
  // Whether each element's content is cut (wider than its box), and whether it lies inside the given container.
  const fits = (selector: string, container: string) =>
    page.evaluate(
      ({ selector, container }) => {
        const el = document.querySelector(selector)!;
        const box = el.getBoundingClientRect();
        const outer = el.closest(container)!.getBoundingClientRect();
        return { cut: el.scrollWidth > el.clientWidth, inside: box.left >= outer.left && box.right <= outer.right + 0.5 };
      },
      { selector, container },
    );
  try {
    for (const width of [1280, 600]) {
      await page.setViewportSize({ width, height: 820 });
      await page.goto('/#/clusters');
      await expect(page.locator('.cluster-card .name')).toHaveText(name);
      expect(await fits('.cluster-card .name', '.cluster-card')).toEqual({ cut: true, inside: true });
      expect(await fits('.cluster-card .servers', '.cluster-card')).toEqual({ cut: true, inside: true });
      expect(await fits('.cluster-card', '.content')).toEqual({ cut: false, inside: true });
      expect(await fits('.cluster-card [aria-label="Delete"]', '.cluster-card')).toMatchObject({ inside: true });
      // A cut name and server list show in full in a tooltip.
      await page.locator('.cluster-card .name').hover();
      await expect(page.locator('.nerio-tooltip')).toHaveText(name);
      await page.locator('.cluster-card .servers').hover();
      await expect(page.locator('.nerio-tooltip')).toHaveText(servers);
    }

    await page.setViewportSize({ width: 1280, height: 820 });
    await page.goto(`/#/clusters/${id}/overview`);
    await expect(page.getByText('Cluster unreachable')).toBeVisible({ timeout: 20_000 });
    const reason = (await page.locator('.error-box .error-text').textContent())!.trim();
    expect(reason.length).toBeGreaterThan(0);
    // The overview shows the whole server list, broken at its commas.
    const serversValue = page.locator('.facts dd').first();
    await expect(serversValue).toHaveText(servers);
    expect(await fits('.facts dd', '.section')).toEqual({ cut: false, inside: true });
    expect(await fits('.page-header .name', '.page-header')).toEqual({ cut: true, inside: true });
    await page.getByRole('tab', { name: 'Configuration' }).click();
    await expect(page.locator('.danger-text')).toHaveText(reason);
  } finally {
    await request.delete(`${AGENT_ORIGIN}/api/v1/clusters/${id}`);
  }
});

test('dialogs: focus moves in and back, the backdrop and Escape close without a result', async ({ page }) => {
  await page.goto('/#/clusters');
  const add = page.getByRole('button', { name: 'Add cluster' }).first();
  const dialog = page.locator('app-cluster-form-dialog');
  for (const close of ['backdrop', 'Escape'] as const) {
    await add.focus();
    await page.keyboard.press('Enter');
    await expect(dialog).toBeVisible();
    // The first field has the focus, not the close button before it.
    await expect(dialog.getByLabel('Name')).toBeFocused();
    const backdrop = page.locator('.cdk-overlay-backdrop');
    await expect(backdrop).toHaveClass(/nerio-dialog-backdrop/);
    expect(await backdrop.evaluate((el) => getComputedStyle(el).backgroundColor)).toBe('rgba(20, 19, 17, 0.5)');
    await dialog.getByLabel('Name').fill('Not saved');
    if (close === 'backdrop') {
      await page.mouse.click(10, 400);
    } else {
      await page.keyboard.press('Escape');
    }
    await expect(dialog).toHaveCount(0);
    await expect(add).toBeFocused();
  }
  await expect(page.getByText('Not saved')).toHaveCount(0);
  await expect(page.locator('app-toast-container [role=status]')).toHaveCount(0);
});
