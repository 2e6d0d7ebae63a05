import assert from 'node:assert/strict';
import { test } from 'node:test';
import { addDays, mondayOf, today } from '../../tools/school/world/dates.js';
import { weekOfStudent } from '../../tools/school/world/events.js';
import { accountOf } from '../../tools/school/world/people.js';
import { narrow, useBrowser } from '../support/browser.js';
import { until, useKova } from '../support/kova.js';

const { school, host } = await useKova({ shared: true });
const browser = await useBrowser(school);
const demo = await host.signIn('demo');

const monday = mondayOf(today());
const tilesOf = (page) => page.locator('.event');
const textsOf = (page, selector) => page.locator(selector).allTextContents();
const shownDays = (page) => page.locator('.day-slots').evaluateAll((days) => days.map((day) => day.dataset.date));

async function showsWeek(page, date) {
  await page.locator('.days-grid.loaded').waitFor();
  assert.equal((await shownDays(page))[0].replaceAll('-', ''), date);
  assert.equal(await tilesOf(page).count(), weekOfStudent(accountOf('demo'), date).length);
}

/**
 * Opens the page on Tuesday 10 March 2026 at 10:20 in Paris, from New York, with API answers of the test's choosing:
 * each is a value, or a function of the query that gives one.
 */
async function openWith(t, answers, options) {
  const page = await browser.open(t, demo, null, {
    serviceWorkers: 'block',
    timezoneId: 'America/New_York',
    ...options,
  });
  await page.clock.setFixedTime(new Date('2026-03-10T09:20:00Z'));
  for (const [path, answer] of Object.entries(answers)) {
    await page.route(`/api/${path}*`, async (route) => {
      const query = new URL(route.request().url()).searchParams;
      await route.fulfill({ json: typeof answer === 'function' ? await answer(query) : answer });
    });
  }
  await page.goto('/planning');
  await page.locator('.days-grid.loaded').waitFor();
  return page;
}

const course = (start, end, more) => ({
  id: start,
  title: start,
  subtitle: 'TD',
  date: '20260310',
  start,
  end,
  ...more,
});

test('a student reads the week, opens a course with its roster, and moves between weeks', async (t) => {
  const page = await browser.open(t, demo, '/planning');
  await showsWeek(page, monday);

  const talk = weekOfStudent(accountOf('demo'), monday).find(({ type }) => type === 'Conférence');
  await tilesOf(page).filter({ hasText: "L'IA & vous" }).click();
  await page.click('#roster-toggle');
  await page.locator('.roster-card').first().waitFor();
  assert.equal(await page.locator('.roster-card').count(), talk.group.students.length);
  assert.match(
    await page.getAttribute('#modal-location a', 'href'),
    new RegExp(`^/carte\\?room=${talk.room.id}&code=`),
  );
  assert.match(await page.getAttribute('#modal-teacher a', 'href'), /^\/annuaire\?dir=133&q=./);
  await page.keyboard.press('Escape');

  await page.click('#btn-next');
  await showsWeek(page, addDays(monday, 7));
  await page.click('#btn-today');
  await showsWeek(page, monday);
});

test('a week that cannot be read says so, until the student is back on one that could', async (t) => {
  t.after(() => school.reset());
  const page = await browser.open(t, demo, '/planning');
  await showsWeek(page, monday);
  await school.fault({ host: 'veld.norvane.example', action: 'status' });
  await page.click('#btn-prev', { clickCount: 5 });
  assert.match(await page.locator('#planning-error:visible').textContent(), /VELD/);
  assert.equal(await page.locator('.days-grid.loaded').count(), 0);

  await page.click('#btn-today');
  await showsWeek(page, monday);
  assert.ok(await page.isHidden('#planning-error'));
});

test('a student whom the portal has dropped is led back to sign in', async (t) => {
  t.after(() => school.reset());
  const page = await browser.open(t, await host.signIn('demo2'));
  await school.fault({ host: 'veld.norvane.example', action: 'lose-session' });
  await page.goto('/planning', { waitUntil: 'commit' });
  await page.locator('#btn-sso').waitFor();
});

test('a student without a feed is asked for its address', async (t) => {
  const page = await browser.open(t, await host.signIn('demo2'), '/planning');
  await page.fill('#ical-manual-url', 'https://elsewhere.outside.example/feed.ics');
  await page.click('#ical-manual button');
  await until(() => page.textContent('#ical-manual-msg'));

  await page.fill('#ical-manual-url', accountOf('demo').feedUrl);
  await page.click('#ical-manual button');
  await page.locator('meta[name="kova-ical"][content="yes"]').waitFor({ state: 'attached' });
});

test('a feed address that the hub gives the browser goes to the server', async (t) => {
  const page = await browser.open(t, await host.signIn('admin'), null, { serviceWorkers: 'block' });
  const answer = 'https://cal.norvane.example/found';
  const headers = { 'access-control-allow-origin': '*' };
  await page.route('**/ws-getICSlocation.php', (route) => route.fulfill({ headers, json: { yes: true, answer } }));
  const [asked, saved] = [page.waitForRequest('**/ws-getICSlocation.php'), page.waitForRequest('/api/ical/feed')];
  await page.goto('/planning');
  assert.equal((await asked).postData(), 'login=admin%40norvane.example');
  assert.deepEqual((await saved).postDataJSON(), { url: answer });
});

test('tiles take their place, size and colour from their course, and none hides another', async (t) => {
  const events = [
    course('08:00', '08:30', { color: '#ffffff' }),
    course('09:00', '09:15', { color: '#000000', event_type: 'TP' }),
    course('10:15:00', '11:45:00', { title: '<b>&amp;' }),
    course('14:00', ''),
    course('14:00', '14:45'),
  ];
  const page = await openWith(t, { 'planning/events': { events } });
  const tiles = await tilesOf(page).evaluateAll((all) =>
    all.map(({ offsetTop, offsetHeight, textContent, style }) => [
      offsetTop,
      offsetHeight,
      textContent,
      style.backgroundColor,
    ]),
  );
  assert.deepEqual(tiles, [
    [0, 30, '08:00', 'rgb(217, 217, 217)'],
    [60, 55, '09:00TD9h00 - 9h15TP', 'rgb(0, 0, 0)'],
    [135, 90, '<b>&amp;TD10h15 - 11h45', ''],
    [360, 55, '14:00TD14h00', ''],
    [360, 45, '14:00TD', ''],
  ]);

  const [left, right] = [await tilesOf(page).nth(3).boundingBox(), await tilesOf(page).nth(4).boundingBox()];
  assert.ok(left.x + left.width <= right.x);
  assert.equal((await page.getByText('14h', { exact: true }).boundingBox()).y, left.y);
});

test('the cards tell of today in Paris', async (t) => {
  const events = [
    course('13:30', '15:00', { location: 'B12' }),
    course('08:00', '10:00'),
    course('10:15', '12:15', { ue_code: 'INF1', moodle_url: 'javascript:alert(1)' }),
    course('10:00', '11:00', { date: '20260311' }),
  ];
  const page = await openWith(t, { 'planning/events': { events } });
  await page.locator('#dash-current.active').waitFor();
  assert.deepEqual(await textsOf(page, '.dash-value'), ['10:15 INF1', '13:30', '3 cours']);
  assert.deepEqual(await textsOf(page, '.dash-meta'), [
    'TD · 115min restantes',
    '13h30 · dans 3h10 · B12',
    '5h30 de cours · pause à 12h15',
  ]);
  assert.equal(await page.locator('.dash-link').count(), 0);
});

test('a late week neither draws over the one on screen nor leaves the loader up', async (t) => {
  let release;
  const held = new Promise((resolve) => {
    release = resolve;
  });
  const week = async (query) => {
    if (query.get('date') === '20260316') await held;
    return { events: [course('08:00', '09:00', { date: query.get('date'), title: query.get('date') })] };
  };
  const page = await openWith(t, { 'planning/events': week });
  await page.click('#btn-next');
  await page.locator('#week-label.loading').waitFor();
  await page.click('#btn-prev');
  await page.locator('#planning-loader').waitFor({ state: 'hidden' });

  const late = page.waitForEvent('requestfinished', (request) => request.url().endsWith('20260316'));
  release();
  await late;
  assert.deepEqual(await textsOf(page, '.event-title'), ['20260309']);
});

test('the dialog makes do with a bare detail and a roster that the server cannot match', async (t) => {
  const page = await openWith(t, {
    'planning/events': { events: [course('08:00', '09:00')] },
    'event/detail': { teachers: [], location: '', learners: ['Zoé  Blanc', 'ZOÉ BLANC ', 'Émile A Roux', ' '] },
    'event/roster': { ok: false },
  });
  await tilesOf(page).click();
  await page.getByRole('button', { name: '2 inscrits' }).click();
  await page.locator('.roster-card').first().waitFor();
  assert.deepEqual(await textsOf(page, '.roster-card'), ['ÉRÉmile A Roux', 'ZBZoé Blanc']);
  assert.deepEqual(await textsOf(page, '#modal-location, #modal-teacher'), ['—', '—']);
});

test('events of associations can be opened, and stay hidden once switched off', async (t) => {
  const party = { date: '20260312', start: '', end: '', title: 'Gala', asso_name: 'BDE', asso_color: '#7c5cff' };
  const page = await openWith(t, { 'planning/events': {}, 'assos/events': [party, { ...party, date: '20260316' }] });
  await page.locator('.asso-event').click();
  assert.equal(await page.textContent('#modal-time'), '12/03 (journée)');
  await page.click('#modal-close');

  await page.click('#btn-toggle-assos');
  assert.equal(await page.locator('.asso-event').count(), 0);
  await page.reload();
  assert.equal(await page.getAttribute('#btn-toggle-assos', 'aria-pressed'), 'false');
});

test('a phone shows one day, moves by buttons and swipes, and has the menu in a drawer', async (t) => {
  const page = await openWith(t, { 'planning/events': {} }, { viewport: narrow, hasTouch: true });
  const swipe = async (clientX, clientY) => {
    const touches = (point) => ({ changedTouches: [{ identifier: 0, ...point }] });
    await page.dispatchEvent('#days-grid', 'touchstart', touches({ clientX: 200, clientY: 400 }));
    await page.dispatchEvent('#days-grid', 'touchend', touches({ clientX, clientY }));
  };
  await page.click('#btn-prev', { clickCount: 2 });
  assert.deepEqual(await shownDays(page), ['2026-03-08']);
  assert.equal(await page.textContent('#week-label'), '2 mars — 7 mars');
  await swipe(100, 600);
  await swipe(100, 420);
  assert.deepEqual(await shownDays(page), ['2026-03-09']);

  assert.ok(await page.isHidden('#sidebar'));
  await page.click('#hamburger');
  await page.locator('#sidebar').waitFor();

  await page.setViewportSize({ width: 769, height: 800 });
  await until(async () => (await shownDays(page)).length === 7);
  assert.ok(await page.isHidden('#hamburger'));
});

test('on the desktop, which has no associations and no calendar link, the page offers neither', async (t) => {
  const { host: desktop } = await useKova({ school }, t);
  const student = await desktop.signIn('demo');
  const page = await browser.open(t, student, null, { serviceWorkers: 'block' });
  const asked = [];
  page.on('request', (request) => asked.push(new URL(request.url()).pathname));
  await page.goto('/planning');
  await showsWeek(page, monday);
  assert.equal(await page.locator('#btn-toggle-assos, #btn-export-ical').count(), 0);
  assert.deepEqual(
    asked.filter((path) => path.startsWith('/api/assos') || path.startsWith('/api/ical/token')),
    [],
  );
});
