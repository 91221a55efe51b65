import { AGENT_ORIGIN } from './agent';
import { expect, test } from './fixtures';
import { addLocalCluster } from './local-cluster';
import { commitOffsets, createTopic, deleteTopic } from './kafka';

const MINUTE = 60_000;

test('draws a group’s lag from the agent’s samples, says its trend, and shows exact figures on hover', async ({ page, request }) => {
  test.setTimeout(240_000);
  const suffix = Math.random().toString(36).slice(2, 8);
  const topic = `e2e-charts-${suffix}`;
  const group = `e2e-charts-${suffix}`;
  createTopic(topic, 2, 10);
  const clusterId = await addLocalCluster(request, `Charts e2e ${suffix}`);
  try {
    commitOffsets(group, topic, { 0: 4, 1: 3 });
    const detailUrl = `/#/clusters/${clusterId}/consumer-groups/${group}`;

    await test.step('the agent’s own sample of the read just made', async () => {
      await page.goto(detailUrl);
      const total = page.getByRole('figure', { name: 'Total lag' });
      await expect(total).toBeVisible({ timeout: 30_000 });
      await expect(total.locator('figcaption')).toHaveText('Lag 13');
      await expect(total.locator('canvas')).toHaveCount(1);
    });

    await test.step('known samples: the lines, the summary in words, the figures under the pointer', async () => {
      const now = Date.now();
      const samples = [
        { time: now - 15 * MINUTE, totalLag: 2057, topics: { [topic]: 2000, audit: 57 } },
        { time: now - 7 * MINUTE, totalLag: 1800, topics: { [topic]: 1750, audit: 50 } },
        { time: now, totalLag: 1234, topics: { [topic]: 1200, audit: 34 } },
      ];
      // The agent answers from another origin than the page's: the stand-in answer says it may be read.
      await page.route('**/lag-history', (route) =>
        route.fulfill({ json: { samples }, headers: { 'access-control-allow-origin': route.request().headers()['origin'] ?? '*' } }),
      );
      await page.reload();
      const total = page.getByRole('figure', { name: 'Total lag' });
      await expect(total.locator('figcaption')).toHaveText('Lag 1,234, down 40 % in 15 minutes');
      const perTopic = page.getByRole('figure', { name: 'Lag per topic' });
      await expect(perTopic.locator('.u-legend .u-series')).toHaveText([/Time/, /audit/, new RegExp(topic)]);

      // The pointer at the right edge of the plot is over the newest sample.
      const over = total.locator('.u-over');
      const box = (await over.boundingBox())!;
      await page.mouse.move(box.x + box.width - 1, box.y + box.height / 2);
      await expect(total.locator('.u-legend .u-series').nth(1).locator('.u-value')).toHaveText('1,234');
      await page.mouse.move(box.x + 1, box.y + box.height / 2);
      await expect(total.locator('.u-legend .u-series').nth(1).locator('.u-value')).toHaveText('2,057');
      await perTopic.locator('.u-over').hover({ position: { x: 1, y: 10 } });
      await expect(perTopic.locator('.u-legend .u-series').nth(1).locator('.u-value')).toHaveText('57');

      // The chart follows the theme: its total line takes the accent colour of the mode shown.
      const accent = () => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--accent').trim());
      const before = await accent();
      await page.getByRole('button', { name: 'Toggle theme' }).click();
      await expect.poll(accent).not.toBe(before);
      await expect(total.locator('.u-legend .u-series').nth(1).locator('.u-marker')).toHaveCSS('border-color', hexToRgb(await accent()));
    });
  } finally {
    await request.delete(`${AGENT_ORIGIN}/api/v1/clusters/${clusterId}`);
    deleteTopic(topic);
  }
});

function hexToRgb(hex: string): string {
  const n = parseInt(hex.replace('#', ''), 16);
  return `rgb(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255})`;
}
