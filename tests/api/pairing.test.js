import assert from 'node:assert/strict';
import { test } from 'node:test';
import { useKova } from '../support/kova.js';
import { pairPhone, portalCookieOf } from '../support/phone.js';

const { redis, host } = await useKova({ shared: true, redis: true });
const phoneCookie = await portalCookieOf(await host.signIn('demo'), redis);

/** A browser without a session, on the pairing page. */
async function openPairing() {
  const browser = host.student();
  const page = await browser.get('/pair');
  assert.equal(page.status, 200);
  const token = /<code>([^<]+)<\/code>/.exec(page.text)[1];
  return { browser, token, poll: () => browser.get(`/api/pair/poll?token=${token}`) };
}

test('a phone pairs a browser, which gets the session once', async () => {
  const { browser, token, poll } = await openPairing();
  assert.match(token, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.deepEqual((await poll()).json, { ready: false });

  const paired = await pairPhone(host, { token, cookie: phoneCookie, moodleToken: 'm-token' });
  assert.deepEqual([paired.status, paired.json], [200, { paired: true }]);
  const handedOver = await poll();
  assert.deepEqual(handedOver.json, { ready: true });
  assert.match(
    handedOver.headers['set-cookie'][0],
    /^kova_session=[0-9a-f-]{36}; Path=\/; HttpOnly; Secure; SameSite=Lax; Max-Age=\d+$/,
  );
  assert.equal((await browser.getJson('/api/whoami')).user_id, '42');
  const session = JSON.parse(await redis.command('GET', `session:${browser.cookies.get('kova_session')}`));
  assert.deepEqual([session.user_id, session.username, session.moodle_token], ['42', 'demo', 'm-token']);

  const spent = (await poll()).json;
  assert.deepEqual(spent, { ready: false, expired: true });
  assert.deepEqual(Object.keys(spent), ['expired', 'ready']);
  const again = await pairPhone(host, { token, cookie: phoneCookie });
  assert.deepEqual([again.status, again.text], [410, 'code expiré ou déjà utilisé']);
});

test('the phone and the poll are refused what they may not have', async () => {
  const { token } = await openPairing();
  const refusals = [
    [{ token: 'x'.repeat(36), cookie: phoneCookie }, 400, 'bad token'],
    [{ token: '-'.repeat(36), cookie: phoneCookie }, 410, 'code expiré ou déjà utilisé'],
    [{ token, cookie: '' }, 400, 'missing X-Veld-Cookie'],
    [{ token, cookie: 'é=1' }, 400, 'missing X-Veld-Cookie'],
    [{ token, cookie: 'ASP.NET_SessionId=forged' }, 401, 'invalid VELD session'],
  ];
  for (const [form, status, text] of refusals) {
    const answer = await pairPhone(host, form);
    assert.deepEqual([answer.status, answer.text], [status, text], JSON.stringify(form));
  }
  for (const [query, status] of [
    ['', 400],
    [`token=${'-'.repeat(35)}`, 400],
    [`token=${'-'.repeat(36)}`, 200],
  ]) {
    assert.equal((await host.student().get(`/api/pair/poll?${query}`)).status, status, query);
  }
  const foreign = await host
    .student()
    .get(`/api/pair/poll?token=${token}`, { headers: { 'sec-fetch-site': 'cross-site' } });
  assert.equal(foreign.status, 403);
});

test('of two phones and of two polls at once, one alone gets through', async () => {
  const { token, poll } = await openPairing();
  const phones = await Promise.all([1, 2, 3].map(() => pairPhone(host, { token, cookie: phoneCookie })));
  assert.deepEqual(phones.map(({ status }) => status).sort(), [200, 410, 410]);

  const polls = await Promise.all([1, 2, 3, 4].map(() => poll()));
  assert.equal(polls.filter(({ json }) => json.ready).length, 1);
  assert.equal(polls.filter(({ headers }) => headers['set-cookie']).length, 1);
});

test('a session that cannot be stored is no pairing', async (t) => {
  const { token, poll } = await openPairing();
  // Sessions can no longer be written: Redis lets the server read every key and write the pairing ones alone.
  await redis.command('ACL', 'SETUSER', 'default', 'resetkeys', '%R~*', '%W~pair:*');
  t.after(() => redis.command('ACL', 'SETUSER', 'default', 'allkeys'));
  const failed = await pairPhone(host, { token, cookie: phoneCookie });
  assert.deepEqual([failed.status, failed.headers['retry-after']], [503, '5']);
  await redis.command('ACL', 'SETUSER', 'default', 'allkeys');
  assert.deepEqual((await poll()).json, { ready: false });
  assert.equal((await pairPhone(host, { token, cookie: phoneCookie })).status, 200);
  assert.deepEqual((await poll()).json, { ready: true });
});
