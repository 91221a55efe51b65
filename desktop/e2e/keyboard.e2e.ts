import { Page } from '@playwright/test';
import { AGENT_ORIGIN } from './agent';
import { expect, test } from './fixtures';
import { addLocalCluster } from './local-cluster';
import { createTopic, deleteTopic } from './kafka';

/**
 * Tabs through the whole page: every visible, enabled control takes the focus in turn, and each one shows it
 * (an outline or a ring). Answers the controls that were never reached and those that hid their focus.
 */
async function tabThrough(page: Page): Promise<{ unreached: string[]; hidden: string[] }> {
  await page.locator('body').click({ position: { x: 1, y: 1 } });
  const controls = await page.evaluate(() => {
    const selector = 'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea, [tabindex="0"]';
    const all = [...document.querySelectorAll<HTMLElement>(selector)].filter((el) => el.getClientRects().length > 0 && !el.closest('[inert]'));
    all.forEach((el, i) => el.setAttribute('data-control', String(i)));
    return all.length;
  });
  const reached = new Set<string>();
  const hidden: string[] = [];
  for (let step = 0; step < controls + 10; step++) {
    await page.keyboard.press('Tab');
    const seen = await page.evaluate(() => {
      const el = document.activeElement as HTMLElement | null;
      if (!el || el === document.body) return null;
      const style = getComputedStyle(el);
      const shows = (style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0) || style.boxShadow !== 'none';
      const name = el.getAttribute('aria-label') ?? el.textContent?.trim().slice(0, 40) ?? el.tagName;
      return { id: el.getAttribute('data-control'), name: `${el.tagName.toLowerCase()} “${name}”`, shows };
    });
    if (seen?.id != null) {
      reached.add(seen.id);
      if (!seen.shows) hidden.push(seen.name);
    }
  }
  const unreached = await page.evaluate(
    (reached) =>
      [...document.querySelectorAll<HTMLElement>('[data-control]')]
        .filter((el) => !reached.includes(el.getAttribute('data-control')!))
        .map((el) => `${el.tagName.toLowerCase()} “${el.getAttribute('aria-label') ?? el.textContent?.trim().slice(0, 40)}”`),
    [...reached],
  );
  return { unreached, hidden: [...new Set(hidden)] };
}

test('every control is reached with Tab and shows that it has the focus', async ({ page, request }) => {
  test.setTimeout(300_000);
  const suffix = Math.random().toString(36).slice(2, 8);
  const topic = `e2e-keys-${suffix}`;
  createTopic(topic, 2, 3);
  const clusterId = await addLocalCluster(request, `Keyboard e2e ${suffix}`);
  try {
    // The lists searched down to this test's topic: the shared broker holds every other test's topics too.
    const views: [string, string, string | null][] = [
      [`/#/clusters/${clusterId}/topics`, 'Topics', 'Search topics…'],
      [`/#/clusters/${clusterId}/topics/${topic}`, topic, null],
      [`/#/clusters/${clusterId}/consumer-groups`, 'Consumer groups', 'Search groups…'],
    ];
    for (const [address, heading, search] of views) {
      await page.goto(address);
      await expect(page.getByRole('heading', { name: heading, level: 1 })).toBeVisible();
      if (search) {
        await page.getByPlaceholder(search).fill(suffix);
        const narrowed = search.includes('topics') ? page.locator('tbody tr', { hasText: topic }) : page.getByText('No consumer groups found');
        await expect(narrowed).toBeVisible({ timeout: 20_000 });
        await expect(page.locator('tbody tr')).toHaveCount(search.includes('topics') ? 1 : 0);
      }
      // A reload still under way disables Refresh, which Tab then rightly skips: walk the page once it is idle.
      for (const refresh of await page.getByRole('button', { name: 'Refresh' }).all()) {
        await expect(refresh).toBeEnabled();
      }
      expect(await tabThrough(page), address).toEqual({ unreached: [], hidden: [] });
    }
  } finally {
    await request.delete(`${AGENT_ORIGIN}/api/v1/clusters/${clusterId}`);
    deleteTopic(topic);
  }
});
