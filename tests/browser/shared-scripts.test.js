import assert from 'node:assert/strict';
import { test } from 'node:test';
import { useBrowser } from '../support/browser.js';
import { until, useKova } from '../support/kova.js';

const trackerOrigin = 'https://stats.outside.example';
const { school, host } = await useKova({ shared: true, env: { ANALYTICS_SCRIPT_URL: `${trackerOrigin}/t.js` } });
const browser = await useBrowser(school);
const demo = await host.signIn('demo');

await school.publish(`${trackerOrigin}/t.js`, {
  headers: { 'content-type': 'text/javascript' },
  body: `window.reports = [];
    window.umami = { track: (...call) => reports.push(call), identify: (traits) => reports.push(['identify', traits]) };`,
});

const withoutWorker = { serviceWorkers: 'block' };
const statusOf = (page, address, init) => page.evaluate(async (call) => (await fetch(...call)).status, [address, init]);
const reportsOf = (page, name) =>
  page.evaluate((name) => reports.filter(([event]) => event === name).map(([, data]) => data), name);

const storedPaths = (page) =>
  page.evaluate(async () => (await (await caches.open('kova-v69')).keys()).map(({ url }) => new URL(url).pathname));

async function openUnderWorker(t, student, options) {
  const page = await browser.open(t, student, '/planning', options);
  await page.waitForFunction(() => navigator.serviceWorker.controller);
  return page;
}

test('writes to this site alone carry the token, and a stale one raises a single bar', async (t) => {
  const page = await browser.open(t, demo, '/planning', withoutWorker);
  assert.ok((await statusOf(page, '/api/session/ping', { method: 'post' })) < 300);

  const foreign = page.waitForRequest(`${trackerOrigin}/send`);
  await page.evaluate((address) => fetch(address, { method: 'POST' }).catch(() => {}), `${trackerOrigin}/send`);
  assert.equal((await foreign).headers()['x-csrf-token'], undefined);

  await page.locator('meta[name="csrf-token"]').evaluate((meta) => meta.setAttribute('content', 'stale'));
  for (const _ of [1, 2]) assert.equal(await statusOf(page, '/api/session/ping', { method: 'POST' }), 403);
  assert.equal(await page.locator('#kova-stale').count(), 1);
});

test('the session is pinged every five minutes, never twice in one, and no more once it is gone', async (t) => {
  const page = await browser.open(t, demo, null, withoutWorker);
  await page.clock.install();
  await page.route('/api/session/ping', (route) => route.fulfill({ status: 200 }), { times: 1 });
  await page.goto('/planning');
  await until(async () => (await reportsOf(page, 'session-ping')).length);

  // From here on the pings are counted where they start, so that the test need not wait for those that must not come.
  await page.evaluate(() => {
    window.pings = 0;
    window.fetch = async (address) => {
      if (address === '/api/session/ping') pings++;
      return new Response('', { status: 401 });
    };
    document.dispatchEvent(new Event('visibilitychange'));
  });
  for (const expected of [0, 1, 1]) {
    assert.equal(await page.evaluate('pings'), expected);
    await page.clock.fastForward('05:00');
  }
  assert.deepEqual(await reportsOf(page, 'session-ping'), [{ kept: true }]);
});

test('the tracker hears of everything that came before it, and of nothing that names a person', async (t) => {
  const page = await browser.open(t, demo, '/planning?q=Martin', withoutWorker);
  await statusOf(page, '/api/annuaire/photo/42?size=1');
  const tidied = await page.evaluate(() => {
    kovaIdentify({ id: 42 });
    kovaTrack(' Mon Test! ', { kept: 0, dropped: null, long: 'x'.repeat(101) });
    return kovaBeforeSend('event', { url: '/ical/secret?x', referrer: `${location.origin}/annuaire?q=Martin` });
  });

  assert.deepEqual(tidied, { url: '/ical/:token', referrer: '/annuaire' });
  assert.deepEqual(await reportsOf(page, 'app-open'), [{ display: 'browser', page: '/planning' }]);
  assert.deepEqual(await reportsOf(page, 'mon-test'), [{ kept: 0, long: 'x'.repeat(100) }]);
  assert.deepEqual(
    (await reportsOf(page, 'identify')).map(({ ical }) => ical),
    [true],
  );
  const timing = (await reportsOf(page, 'api-timing')).find(({ endpoint }) => endpoint.includes('photo'));
  assert.equal(timing.endpoint, '/api/annuaire/photo/:id');
  assert.equal(typeof timing.server, 'number');
});

test('a browser that asks not to be tracked is not', async (t) => {
  const page = await browser.open(t, demo, null, withoutWorker);
  await page.addInitScript(() => Object.defineProperty(navigator, 'doNotTrack', { value: '1' }));
  await page.goto('/planning');
  assert.deepEqual(await page.evaluate('kovaTrack("test"), reports'), []);
});

test('offline, the worker answers with what it has kept, which is nothing secret', async (t) => {
  const page = await openUnderWorker(t, demo);
  const refused = {
    '/api/ical/feed': {},
    '/api/profile': {},
    '/api/document': { headers: { 'cache-control': 'no-store, must-revalidate' } },
    '/api/download': { headers: { 'content-disposition': 'attachment; filename="a.pdf"' } },
    '/api/failure': { status: 500 },
  };
  for (const [path, answer] of Object.entries(refused)) {
    await page.context().route(path, (route) => route.fulfill({ body: 'secret', ...answer }), { times: 1 });
    assert.equal(await statusOf(page, path), answer.status ?? 200);
  }
  await statusOf(page, '/api/whoami');
  await until(async () => (await storedPaths(page)).includes('/api/whoami'));

  await page.context().setOffline(true);
  await page.locator('#offline-banner').waitFor();
  for (const path of ['/api/whoami', '/static/chart.min.js']) assert.equal(await statusOf(page, path), 200, path);
  for (const path of Object.keys(refused)) assert.equal(await statusOf(page, path), 503, path);
});

test('a page opened offline says so at once, except the directory, which waits for the next change', async (t) => {
  for (const [path, shown] of [
    ['/planning', true],
    ['/grades', true],
    ['/annuaire', false],
  ]) {
    const page = await browser.open(t, demo, null, withoutWorker);
    await page.addInitScript(() => Object.defineProperty(Navigator.prototype, 'onLine', { get: () => false }));
    await page.goto(path);
    assert.equal(await page.locator('#offline-banner').isVisible(), shown, path);
    await page.evaluate(() => dispatchEvent(new Event('offline')));
    await page.locator('#offline-banner').waitFor();
  }
});

test('the worker forgets a student who signs out or gives way to another', async (t) => {
  for (const path of ['/auth/logout', '/auth/handoff?t=unknown']) {
    const page = await openUnderWorker(t, await host.signIn('demo'));
    await statusOf(page, '/api/whoami');
    await until(async () => (await storedPaths(page)).includes('/api/whoami'));
    await page.goto(path);
    const kept = await storedPaths(page);
    assert.ok(kept.includes('/static/style.css') && !kept.includes('/api/whoami'), path);
  }
});

/** Delivers `data` to the page's worker as the browser's push service would. */
async function pushTo(page, data) {
  const devtools = await page.context().newCDPSession(page);
  const registrations = [];
  devtools.on('ServiceWorker.workerRegistrationUpdated', (update) => registrations.push(...update.registrations));
  await devtools.send('ServiceWorker.enable');
  const { registrationId, scopeURL } = await until(() => registrations[0]);
  await devtools.send('ServiceWorker.deliverPushMessage', { origin: new URL(scopeURL).origin, registrationId, data });
}

/**
 * What the page's worker asks to show from now on. Headless Chromium takes a shown notification away again after a
 * while, so the worker's own calls are what the test can rely on.
 */
async function watchNotifications(page) {
  const worker = page.context().serviceWorkers()[0] ?? (await page.context().waitForEvent('serviceworker'));
  await worker.evaluate(() => {
    const registration = self.registration;
    const show = registration.showNotification.bind(registration);
    self.notificationsAsked = [];
    registration.showNotification = (title, options) => {
      self.notificationsAsked.push([title, options.body, options.data]);
      return show(title, options);
    };
  });
  return () => worker.evaluate(() => self.notificationsAsked);
}

test('every push shows a notification, with the defaults where its message says nothing usable', async (t) => {
  // The permission comes with the profile, so that the worker never starts without it.
  const page = await openUnderWorker(t, demo, { permissions: ['notifications'] });
  const notificationsAsked = await watchNotifications(page);
  await pushTo(page, 'not json');
  await until(async () => (await notificationsAsked()).length === 1);
  await pushTo(page, JSON.stringify({ title: 'Cours déplacé', body: 'Salle KE-101', url: '/grades' }));
  await until(async () => (await notificationsAsked()).length === 2);
  assert.deepEqual(await notificationsAsked(), [
    ['KOVA', '', { url: '/planning' }],
    ['Cours déplacé', 'Salle KE-101', { url: '/grades' }],
  ]);
});

test('the theme follows the system unless the page names one', async (t) => {
  const page = await browser.open(t, demo, '/planning', withoutWorker);
  const [light, dark] = ['rgb(238, 238, 238)', 'rgb(18, 18, 18)'];
  for (const [colorScheme, theme, expected] of [
    ['light', '', light],
    ['dark', '', dark],
    ['dark', 'light', light],
    ['light', 'dark', dark],
  ]) {
    await page.emulateMedia({ colorScheme });
    await page.locator('html').evaluate((root, theme) => root.setAttribute('data-theme', theme), theme);
    assert.equal(await page.evaluate('getComputedStyle(document.body).backgroundColor'), expected);
  }
});
