import assert from 'node:assert/strict';
import { test } from 'node:test';
import { mondayOf, today } from '../../tools/school/world/dates.js';
import { narrow, useBrowser, wide } from '../support/browser.js';
import { useKova } from '../support/kova.js';

// The map's tiles come from outside the school: the tests answer them, with one grey square.
const tile = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mO8e/fufwAIhgN5m+fV1AAAAABJRU5ErkJggg==',
  'base64',
);
const tileAddresses = 'https://*.tile.openstreetmap.org/**';

const { school, host } = await useKova({ shared: true });
const browser = await useBrowser(school);
const admin = await host.signIn('admin');
const demo = await host.signIn('demo');
// Reading a week reads its details, which is how rooms come to be known.
await demo.get(`/api/planning/events?date=${mondayOf(today())}`);
const { json: rooms } = await demo.get('/api/rooms/list');

async function openMap(t, student, path = '/carte', options = {}, { tiles = true } = {}) {
  const page = await browser.open(t, student, null, { serviceWorkers: 'block', ...options });
  const zooms = [];
  await page.route(tileAddresses, (route) => {
    zooms.push(Number(new URL(route.request().url()).pathname.split('/')[1]));
    return tiles ? route.fulfill({ body: tile, contentType: 'image/png' }) : route.abort();
  });
  await page.goto(path);
  await page.locator('.leaflet-container').waitFor();
  return { page, zooms };
}

async function placeFirstRoom(page) {
  await page.locator('.carte-room').first().click();
  await page.locator('#place-hint', { hasText: 'Clique sur la carte pour placer' }).waitFor();
  const { width, height } = await page.locator('#map').boundingBox();
  await page.locator('#map').click({ position: { x: width * 0.6, y: height * 0.3 } });
}

for (const [viewport, colorScheme] of [
  [wide, 'light'],
  [narrow, 'dark'],
]) {
  test(`an administrator places a room, ${viewport.width} px wide in ${colorScheme}`, async (t) => {
    const { page, zooms } = await openMap(t, admin, '/carte', { viewport, colorScheme });
    await page.locator('.carte-room').first().waitFor();
    assert.equal(await page.locator('.carte-room').count(), rooms.length);
    await placeFirstRoom(page);
    await page.locator('#place-hint', { hasText: `${rooms[0].code} placée. Choisis-en une autre.` }).waitFor();
    await page.locator('.room-pin').waitFor();
    assert.deepEqual(
      (await demo.get('/api/rooms/map')).json.map(({ id }) => id),
      [rooms[0].id],
    );
    await page.locator('.carte-room.placed').waitFor();
    assert.ok(zooms.length > 0 && zooms.every((zoom) => zoom <= 19));

    // Zoomed in on its pin, beyond the tiles' own zoom.
    await page.locator('.room-pin').click();
    await page.locator('.detail-title', { hasText: rooms[0].code }).waitFor();
    await page.locator('.detail-row, .detail-empty').first().waitFor();
    assert.ok(
      zooms.every((zoom) => zoom <= 19),
      `tiles asked at ${Math.max(...zooms)}`,
    );

    await page.locator('.detail-remove').click();
    await page.locator('.room-pin').waitFor({ state: 'detached' });
    assert.deepEqual((await demo.get('/api/rooms/map')).json, []);
  });
}

test('a refused placement takes the pin back and says why', async (t) => {
  const { page } = await openMap(t, admin);
  await page.route('/api/admin/rooms/map', (route) => route.fulfill({ status: 400, body: 'lat/lon invalides' }));
  await placeFirstRoom(page);
  await page.locator('#place-hint', { hasText: 'lat/lon invalides' }).waitFor();
  assert.equal(await page.locator('.room-pin').count(), 0);
  assert.match(await page.locator('.carte-room').first().textContent(), /à placer/);
});

test('a student sees no administration, finds free rooms, and a room from the address stays text', async (t) => {
  const hostile = '<img src=x id=injected>';
  const path = `/carte?room=${rooms[1].id}&code=${encodeURIComponent(hostile)}&date=20250106`;
  const campusAsked = [];
  const { page } = await openMap(t, demo, path, { viewport: narrow }, { tiles: false });
  page.on('request', (request) => request.url().includes('/api/user/campus') && campusAsked.push(request.url()));
  assert.ok(await page.locator('#admin-panel').isHidden());
  await page.locator('.detail-title').waitFor();
  assert.equal(await page.locator('.detail-title').textContent(), hostile);
  assert.equal(await page.locator('#injected').count(), 0);
  assert.equal(await page.locator('.detail-date').textContent(), 'Planning — 06/01/2025');
  assert.match(await page.locator('.detail-note').textContent(), /Salle non encore placée sur la carte\./);
  await page.locator('.detail-close').click();

  await page.getByRole('button', { name: 'Salles libres' }).click();
  await page.locator('.free-status', { hasText: /libre\(s\) \/ \d+/ }).waitFor();
  const status = await page.locator('.free-status').textContent();
  assert.equal(Number(/\/ (\d+)/.exec(status)[1]), rooms.length);
  const free = await page.locator('.free-row').count();
  assert.equal(status, `${free} libre(s) / ${rooms.length}`);
  assert.deepEqual(campusAsked, []);
});
