import assert from 'node:assert/strict';
import { once } from 'node:events';
import { copyFileSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, test } from 'node:test';
import { today } from '../../tools/school/world/dates.js';
import { builtProgram } from '../support/host.js';
import { own, until, useKova } from '../support/kova.js';
import { temporaryFolder } from '../support/program.js';
import { secretsIn, startSchool } from '../support/school.js';

const { school, host } = await useKova({ shared: true, env: { SIGNAL_OUTBOX_TOKEN: 'outbox-token' } });
beforeEach(() => school.reset());

const steps = [
  '1:Authentification CAS...',
  '2:Chargement du profil...',
  '3:Initialisation agenda...',
  '4:Chargement iCal + Moodle...',
  '5:Finalisation...',
];
const attempt = (student, form) => student.post('/auth/login-stream', { form });
const outcome = ({ status, text }) => [status, text];
const sealedSessions = ({ dataDir }) =>
  readdirSync(dataDir, { recursive: true }).filter((name) => name.endsWith('.sealed'));

test('five steps lead to a token that is exchanged once for the cookie, until the student signs out', async () => {
  const student = host.student();
  const lines = await student.signInStream('demo');
  assert.deepEqual(lines.slice(0, -1), steps);
  assert.equal((await student.get('/api/whoami')).status, 401);

  const link = `/auth/handoff?t=${lines.at(-1).slice('done:'.length)}`;
  const { status, headers } = await student.get(link);
  assert.deepEqual([status, headers.location], [303, '/planning']);
  assert.match(
    headers['set-cookie'][0],
    /^kova_session=[0-9a-f-]{36}; Path=\/; HttpOnly; Secure; SameSite=Lax; Max-Age=86\d{3}$/,
  );
  assert.equal((await student.get('/api/whoami')).text, '{"group_id":"7","is_admin":false,"user_id":"42"}');
  assert.deepEqual(outcome(await host.student().get(link)), [401, 'Session expirée, reconnecte-toi.']);
  assert.deepEqual(outcome(await student.get(`${link}0`)), [400, 'Invalid handoff token']);

  const cookie = student.cookies.header;
  const farewell = await student.get('/auth/logout');
  assert.deepEqual([farewell.status, farewell.headers.location], [303, '/']);
  assert.match(farewell.headers['set-cookie'][0], /^kova_session=;.*Max-Age=0$/);
  assert.equal((await student.get('/api/whoami', { headers: { cookie } })).status, 401);
});

test('a refused password and an unreachable sign-on each end in their error line', async () => {
  assert.deepEqual(await host.student().signInStream('demo', 'mistyped'), [
    steps[0],
    'error:Identifiants incorrects ou service indisponible.',
  ]);
  const casPosts = (await school.requests()).filter((r) => r.host === 'cas.norvane.example' && r.method === 'POST');
  assert.equal(casPosts.length, 1, 'the password is posted once');
  await school.fault({ host: 'cas.norvane.example', action: 'drop' });
  assert.deepEqual(await host.student().signInStream('demo'), [
    steps[0],
    'error:Identifiants incorrects ou service indisponible.',
  ]);
});

test('bad credentials are refused before the school hears of them, and count towards the limit', async () => {
  const student = host.student();
  assert.equal((await attempt(student, { username: 'demo' })).status, 422);
  const refusals = [
    ['', 'x', 'Missing credentials'],
    ['x'.repeat(129), '', 'Missing credentials'],
    ['€'.repeat(43), 'x', 'Credentials too long'],
    ['x', 'x'.repeat(257), 'Credentials too long'],
    ['de\u0085mo', 'x', 'Invalid username'],
  ];
  for (const [username, password, reason] of [...refusals, ...refusals]) {
    assert.deepEqual(outcome(await attempt(student, { username, password })), [400, reason]);
  }
  assert.deepEqual(outcome(await attempt(student, { username: 'demo', password: 'demo' })), [
    429,
    'Trop de tentatives. Réessaie dans une minute.',
  ]);
  assert.deepEqual(await school.requests(), []);
  assert.equal((await attempt(host.student(), { username: 'x'.repeat(128), password: 'x'.repeat(256) })).status, 200);
});

test('steps arrive as they begin, the follow-ups overlap, and a client that leaves stops nothing', async (t) => {
  const { host: desktop } = await useKova({ school }, t);
  await desktop.student().signInStream('demo', 'wrong');
  assert.deepEqual(sealedSessions(desktop), []);

  const followUps = ['ws-getICSlocation', 'launch.php', '/api/login'];
  for (const path of followUps) await school.fault({ path, action: 'hang' });
  const form = { username: 'demo', password: 'demo' };
  const stream = await desktop.student().open('POST', '/auth/login-stream', { form });
  let received = '';
  stream.on('data', (piece) => {
    received += piece;
  });
  await until(() => received.endsWith(`data: ${steps[3]}\n\n`));
  for (const path of followUps) await until(async () => (await school.requests({ path })).length);

  await once(stream.socket.destroy(), 'close');
  await school.clearFaults();
  await until(() => sealedSessions(desktop).length === 1);
});

test('the portal is wherever VELD_URL says, for the sign-in and for every request after it', async (t) => {
  const elsewhere = own(await startSchool({ portalName: 'portail' }), t);
  const { host: itsHost } = await useKova({ school: elsewhere }, t);
  const student = await itsHost.signIn('demo');
  assert.equal((await student.get(`/api/planning/events?date=${today()}`)).status, 200);

  const hosts = new Set((await elsewhere.requests()).map(({ host }) => host));
  assert.ok(hosts.has('portail.norvane.example') && !hosts.has('veld.norvane.example'), [...hosts].join(' '));
});

test('a ping renews the cookie, touches the bridge once, and is limited', async () => {
  const student = await host.signIn('demo');
  await school.fault({ path: 'aspxtoasp.aspx', action: 'status' });
  for (let count = 0; count < 60; count += 1) {
    const { status, headers } = await student.post('/api/session/ping');
    assert.equal(status, 204);
    assert.match(headers['set-cookie'][0], /^kova_session=[0-9a-f-]{36};.*Max-Age=86400$/);
  }
  assert.equal((await student.post('/api/session/ping')).status, 429);
  assert.equal((await school.requests({ path: 'aspxtoasp.aspx' })).length, 2, 'the sign-in and the first ping');
});

test('the small readers answer for the signed-in user only', async () => {
  const admin = await host.signIn('admin');
  assert.equal((await admin.getJson('/api/whoami')).is_admin, true);
  assert.deepEqual(await admin.getJson('/api/user/campus'), { campus: null });
  const { courses } = await admin.getJson('/api/moodle/courses');
  assert.equal(courses.at(-1).viewurl, 'https://moodle.norvane.example/course/view.php?id=2579');

  await school.fault({ host: 'moodle.norvane.example', action: 'status' });
  const withoutMoodle = await host.signIn('demo');
  assert.deepEqual(await withoutMoodle.getJson('/api/moodle/courses'), { courses: [], error: 'No Moodle token' });

  for (const path of ['/api/user/campus', '/api/moodle/courses']) {
    assert.deepEqual(outcome(await host.student().get(path)), [401, '']);
  }
  assert.deepEqual(outcome(await host.student().post('/api/session/ping')), [401, '']);
});

test('the outbox opens to its exact token, and does not exist without one', async (t) => {
  const collect = async (from, authorization) =>
    outcome(await from.student().post('/api/internal/signal-outbox', { headers: { authorization } }));
  assert.deepEqual(await collect(host, 'Bearer outbox-token'), [200, '{"messages":[]}']);
  assert.deepEqual(await collect(host, 'bearer outbox-token'), [401, '']);
  for (const padded of ['Bearer outbox-token ', 'Bearer outbox-token\t']) {
    assert.deepEqual(await collect(host, padded), [401, ''], JSON.stringify(padded));
  }

  const { host: unconfigured } = await useKova({ school, shared: true }, t);
  assert.deepEqual(await collect(unconfigured, 'Bearer '), [404, '']);
});

test('the most talkative log holds no password, ticket, cookie, token or session id', async (t) => {
  const { host: talkative } = await useKova({ school, env: { KOVA_LOG: 'DEBUG' } }, t);
  const secrets = ['demo2', 'a-wrong-password'];
  for (const login of ['demo', 'demo2']) {
    const student = talkative.student();
    const handOff = (await student.signInStream(login)).at(-1).slice('done:'.length);
    await student.get(`/auth/handoff?t=${handOff}`);
    await student.getJson('/api/moodle/courses');
    assert.equal((await student.post('/api/session/ping')).status, 204);
    secrets.push(handOff, /kova_session=([^;]+)/.exec(student.cookies.header)[1], await student.csrfToken());
  }
  await talkative.student().signInStream('demo', 'a-wrong-password');
  // The address that fails here is the one that carries the ticket.
  await school.fault({ path: 'ticket=', action: 'drop' });
  await talkative.student().signInStream('demo');
  await talkative.logged('Auth failed: HTTP error');

  secrets.push(...secretsIn(await school.requests()).filter((secret) => secret.length > 8));
  assert.ok(secrets.some((secret) => secret.startsWith('ST-')));
  for (const secret of secrets) {
    // Logged addresses are cut short, and the start of a secret is too much already.
    for (const form of [secret, encodeURIComponent(secret)])
      assert.ok(!talkative.log.includes(form.slice(0, 16)), form);
  }
});

test('a consent page of buttons is accepted through its accepting one, without the box left unticked', async () => {
  await host.signIn('demo3');
  const posts = (await school.requests()).filter(({ method }) => method === 'POST');
  const answered = new Set(posts.filter(({ body }) => body.includes('SAMLResponse=')).map(({ host }) => host));
  assert.deepEqual([...answered].sort(), ['hub.norvane.example', 'moodle.norvane.example', 'veld.norvane.example']);

  const consents = posts.filter(({ host, path }) => host === 'idp.norvane.example' && path === '/idp/profile/flow');
  assert.equal(consents.length, 3, 'one consent for each of the three sign-ons');
  for (const { body } of consents) {
    const fields = new URLSearchParams(body);
    assert.deepEqual([fields.get('yes'), fields.has('no'), fields.has('saveconsent')], ['Accept', false, false], body);
  }
});

test('a host that can start no page reader refuses the pages, and says so once for each kind', async (t) => {
  const { host: before } = await useKova({ school }, t);
  const cookie = (await before.signIn('demo')).cookies.header;
  await until(() => sealedSessions(before).length === 1);
  await before.stop();
  await school.reset();

  // Readers are started from the file that the host runs, so once that has gone none can start, while the host
  // itself keeps serving. None may have started before: a reader that runs would still read.
  const program = join(temporaryFolder(), 'kova-host');
  copyFileSync(builtProgram('kova-host'), program);
  const { host: readerless } = await useKova({ school, dataDir: before.dataDir, program }, t);
  rmSync(program);
  assert.deepEqual(readerless.childrenWith('--read-pages'), []);

  for (let tries = 0; tries < 2; tries += 1) {
    assert.deepEqual(await readerless.student().signInStream('demo'), [
      steps[0],
      'error:Identifiants incorrects ou service indisponible.',
    ]);
  }
  assert.deepEqual(await school.requests({ host: 'cas.norvane.example' }), [], 'the password went nowhere');
  const week = await readerless.student().get(`/api/planning/events?date=${today()}`, { headers: { cookie } });
  assert.deepEqual(outcome(week), [502, 'VELD est momentanément injoignable, réessaie dans un instant.']);

  const unread = / WARN kova::platform::html: html: page not read reader="([^"]+)" reason="no_reader" bytes=\d+$/gm;
  const refusals = () => [...readerless.log.matchAll(unread)].map(([, reader]) => reader);
  // The log is one stream: once the week's line is in, every line before it is too.
  await until(() => new Set(refusals()).size === 2);
  assert.equal(refusals().length, 2, readerless.log);
  assert.match(refusals()[1], /agenda/);
});
