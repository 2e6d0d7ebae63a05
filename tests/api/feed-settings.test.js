import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { accounts } from '../../tools/school/world/people.js';
import { useKova } from '../support/kova.js';

const { school, host } = await useKova();
const demo = await host.signIn('demo');
const { feedUrl } = accounts.demo;
const elsewhere = 'https://cal.norvane.example/other.ics';
const maxFeedBytes = 8 * 1024 * 1024;

const setFeed = (url) => demo.post('/api/ical/feed', { json: { url } });

beforeEach(() => school.reset());

test('the feed settings need a session', async () => {
  const stranger = host.student();
  assert.equal((await stranger.get('/api/ical/feed')).status, 401);
  for (const path of ['/api/ical/feed', '/api/ical/feed/forget', '/api/ical/discover']) {
    assert.equal((await stranger.post(path, { json: { url: feedUrl } })).status, 401, path);
  }
});

test('an address found at sign-in can be forgotten, found again and replaced', async () => {
  assert.deepEqual(await demo.getJson('/api/ical/feed'), { configured: true, url: feedUrl });

  assert.deepEqual((await demo.post('/api/ical/feed/forget')).json, { ok: true });
  assert.deepEqual(await demo.getJson('/api/ical/feed'), { configured: false, url: '' });

  assert.deepEqual((await demo.post('/api/ical/discover')).json, { ok: true, url: feedUrl });
  assert.equal((await demo.getJson('/api/ical/feed')).url, feedUrl);

  await school.publish(elsewhere, { body: 'BEGIN:VCALENDAR\nBEGIN:VEVENT\nEND:VEVENT\n'.padEnd(maxFeedBytes) });
  assert.deepEqual((await setFeed(` ${elsewhere}\n`)).json, { ok: true, events: 1 });
  assert.equal((await demo.getJson('/api/ical/feed')).url, elsewhere);
});

test('an address outside the school is refused without being called', async () => {
  const refusals = [
    ['http://cal.norvane.example/a.ics', /il faut un lien https complet/],
    ['https://127.0.0.1/a.ics', /il faut un lien https complet/],
    ['https://www.outside.example/a.ics', /que sur norvane\.example\./],
    ['https://cal.norvane.example@www.outside.example/a.ics', /que sur norvane\.example\./],
    ['https://www.outside.example\\.norvane.example/a.ics', /que sur norvane\.example\./],
  ];
  for (const [address, reason] of refusals) {
    const { status, json } = await setFeed(address);
    assert.deepEqual([status, json.ok], [400, false], address);
    assert.match(json.error, reason, address);
  }
  assert.deepEqual(await school.requests({ path: 'a.ics' }), []);
});

test('an address that gives no calendar is refused with advice, and changes nothing', async () => {
  await setFeed(feedUrl);
  const refusals = [
    [{ status: 404 }, /L'école a refusé/],
    [{ status: 302, headers: { location: feedUrl } }, /L'école a refusé/],
    [{ body: 'BEGIN:VCALENDAR\n'.padEnd(maxFeedBytes + 1) }, /bien trop de données/],
    [{ body: Buffer.from('BEGIN:VCALENDAR\n\xe9', 'latin1') }, /ne répond pas/],
    [{ body: '<html>Connexion</html>' }, /pas avec un agenda/],
  ];
  for (const [answer, advice] of refusals) {
    await school.publish(elsewhere, answer);
    assert.match((await setFeed(elsewhere)).json.error, advice);
  }
  assert.equal((await demo.getJson('/api/ical/feed')).url, feedUrl);
});

test("the hub's answer is checked like a student's", async () => {
  const locator = 'https://hub.norvane.example/veldtools/export-ics/ws-getICSlocation.php';
  await school.publish('https://www.outside.example/a.ics', { body: 'BEGIN:VCALENDAR' });
  for (const body of ['{"answer":"https://www.outside.example/a.ics"}', '{"answer":7}', '<html>']) {
    await school.publish(locator, { body });
    const { status, json } = await demo.post('/api/ical/discover');
    assert.deepEqual([status, json], [200, { ok: false }], body);
  }
});
