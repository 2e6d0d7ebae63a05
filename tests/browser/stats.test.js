import assert from 'node:assert/strict';
import { test } from 'node:test';
import { narrow, useBrowser, wide } from '../support/browser.js';
import { useKova } from '../support/kova.js';

const { school, host } = await useKova();
const browser = await useBrowser(school);
const demo = await host.signIn('demo');

async function openStats(t, options) {
  const page = await browser.open(t, demo, null, { serviceWorkers: 'block', ...options });
  await page.goto('/stats');
  return page;
}

test('from a cold start the page follows the scan, then draws the year without a reload', async (t) => {
  const page = await openStats(t);
  await page.locator('#scan-progress.active').waitFor();
  await page.locator('#scan-progress-pct', { hasText: /^\d+%$/ }).waitFor();
  // The scan has stored the year once the backfill sets off.
  await host.logged('Eve-Det backfill for group 7');
  const { json: stats } = await demo.get('/api/stats');
  assert.ok(stats.total_events > 100);
  await page.locator('.stat-card .stat-value', { hasText: new RegExp(`^${stats.total_events}$`) }).waitFor();
  assert.match(await page.locator('.stats-hero .hero-num').textContent(), /^\d+h$/);
});

for (const [viewport, colorScheme] of [
  [wide, 'dark'],
  [narrow, 'light'],
]) {
  test(`the charts, podium and rooms are drawn, ${viewport.width} px wide in ${colorScheme}`, async (t) => {
    // The backfill may still be giving events their rooms: the page draws one answer, fixed here.
    const { json: stats } = await demo.get('/api/stats');
    const page = await browser.open(t, demo, null, { serviceWorkers: 'block', viewport, colorScheme });
    await page.route('/api/stats', (route) => route.fulfill({ json: stats }));
    await page.route('/api/scan/status', (route) => route.fulfill({ json: { pct: 100, phase: 'idle' } }));
    await page.goto('/stats');
    await page.locator('.stats-hero').waitFor();
    assert.equal(await page.locator('canvas').count(), 2);
    assert.equal(await page.locator('.teacher-podium .teacher-card').count(), Math.min(3, stats.top_teachers.length));
    assert.equal(
      await page.locator('.bar-row').count(),
      Math.min(8, stats.top_rooms.length) + (stats.missing_room.slots > 0 ? 1 : 0),
    );
    assert.equal(
      await page.locator('.legend-item').count(),
      stats.event_type_hours.length + (stats.missing_type.slots > 0 ? 1 : 0),
    );
    const drawn = await page.locator('canvas').evaluateAll((canvases) => canvases.map((canvas) => canvas.width > 0));
    assert.deepEqual(drawn, [true, true]);
  });
}

test('a failing answer says so, until a later load brings the figures', async (t) => {
  const stats = {
    total_events: 3,
    total_hours: 4.5,
    weeks_covered: 1,
    avg_weekly_hours: 4.5,
    busiest_day: ['lundi', 3],
    longest_day: ['09/03', 3],
    top_teachers: [],
    missing_teacher: { slots: 0 },
    ue_hours: [],
    event_type_hours: [],
    top_rooms: [],
  };
  const page = await browser.open(t, demo, null, { serviceWorkers: 'block' });
  // The later route comes first, once.
  await page.route('/api/stats', (route) => route.fulfill({ json: stats }));
  await page.route('/api/stats', (route) => route.fulfill({ status: 500, body: 'boom' }), { times: 1 });
  // A scan seen running, then over, has the page load the figures again.
  const phases = ['scanning', 'idle'];
  await page.route('/api/scan/status', (route) =>
    route.fulfill({ json: { pct: 50, phase: phases.length > 1 ? phases.shift() : phases[0] } }),
  );
  await page.goto('/stats');
  await page.locator('#stats-error', { hasText: 'Impossible de charger les stats.' }).waitFor();
  await page.locator('.stats-hero').waitFor();
  assert.equal(await page.locator('#stats-error').isHidden(), true);
});
