// A student's whole journey with the most talkative log, then a restart that brings the sealed session back. Nothing
// that the server wrote holds a secret in the clear: neither its log nor any file under its data, temporary, home and
// working folders, binary or not. The sealed session may hold them, sealed; seal.key is the host's own key, left out.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { addDays, mondayOf, today } from '../../tools/school/world/dates.js';
import { accounts } from '../../tools/school/world/people.js';
import { startHost } from '../support/host.js';
import { own, until } from '../support/kova.js';
import { filesUnder, temporaryFolder } from '../support/program.js';
import { secretsIn, startSchool } from '../support/school.js';
import { loopingPulses, pulseCapture } from '../support/signatures.js';

const nextMonday = addDays(mondayOf(today()), 7);
const secretText = () => randomBytes(12).toString('hex');

/** Folders of the test for all that a host may write, the settings that send it there, and what it has written. */
function placesToWrite() {
  const root = temporaryFolder();
  const folder = (...steps) => {
    mkdirSync(join(root, ...steps), { recursive: true });
    return join(root, ...steps);
  };
  const home = folder('home');
  const env = {
    KOVA_LOG: 'DEBUG',
    TMPDIR: folder('tmp'),
    HOME: home,
    XDG_DATA_HOME: folder('home', 'data'),
    XDG_CONFIG_HOME: folder('home', 'config'),
    XDG_CACHE_HOME: folder('home', 'cache'),
    XDG_STATE_HOME: folder('home', 'state'),
    XDG_RUNTIME_DIR: folder('home', 'runtime'),
    FICHES_ROOT: folder('fiches'),
    KOVA_SIGNATURE_USERS: accounts.demo.id,
    KOVA_SIGNATURE_KEY: randomBytes(32).toString('hex'),
  };
  const written = () => filesUnder(root, (path) => path === join('data', 'seal.key'));
  return { dataDir: folder('data'), cwd: folder('work'), env, written };
}

/** A signed-in student, with the token of its hand-off. */
async function signIn(host, password) {
  const student = host.student();
  const handOff = (await student.signInStream('demo', password)).at(-1).slice('done:'.length);
  assert.equal((await student.get(`/auth/handoff?t=${handOff}`)).status, 303);
  return { student, handOff };
}

/** A week of the sheet with slots to sign. Asking all the time would hold the year scan back: its log says when. */
async function weekToSign(host, student) {
  await student.getJson('/api/emargement/weeks');
  await host.logged('Year scan for group 7:');
  return until(async () => (await student.getJson('/api/emargement/weeks')).weeks.find(({ slots }) => slots > 0));
}

/** The bookmarklet's visit to the shared server's page, and the grades it posts. */
async function syncGrades(host) {
  const browser = host.student();
  assert.equal((await browser.get('/sync')).status, 200);
  const token = browser.cookies.get('kova_sync');
  const grades = `<html><body>RELEVE DE NOTES PROVISOIRE<table><tr><td class="a136c">Evaluation ENT210 - Unité</td></tr>
    <tr><td class="a145c">Examen<td>1<td class="a153c">2<td class="a157c">14,5</td></tr></table></body></html>`;
  const body = JSON.stringify({ token, user_id: accounts.demo.id, name: '', grades_html: grades });
  const posted = await host.student().post('/api/sync/ingest', { body, headers: { 'content-type': 'text/plain' } });
  assert.equal(posted.status, 204, posted.text);
  assert.equal((await browser.getJson('/api/sync/grades')).ues[0].ue_code, 'ENT210');
  return [token];
}

/** A browser that a phone signs in with the student's portal cookie and a Moodle token of its own. */
async function pairPhone(host, portalCookie) {
  const browser = host.student();
  const pairing = /<code>([^<]+)<\/code>/.exec((await browser.get('/pair')).text)[1];
  const moodleToken = `phone-${secretText()}`;
  const paired = await host.student().post('/api/mobile/pair', {
    form: { token: pairing, username: 'demo', moodle_token: moodleToken },
    headers: { 'x-veld-cookie': portalCookie },
  });
  assert.equal(paired.status, 200, paired.text);
  assert.deepEqual((await browser.get(`/api/pair/poll?token=${pairing}`)).json, { ready: true });
  return [pairing, moodleToken, browser.cookies.get('kova_session')];
}

/** Goes through every page's requests, and gives the secrets that it met on its way. */
async function journey(host, school, { shared }, { student, handOff }) {
  const found = [handOff, student.cookies.get('kova_session'), await student.csrfToken()];
  const { events } = await student.getJson(`/api/planning/events?date=${nextMonday}`);
  const [event] = events;
  await student.getJson(`/api/event/detail?id=${event.id}&date=${event.date}`);
  await student.get(`/api/event/roster?id=${event.id}&date=${event.date}`);
  await student.getJson('/api/grades');
  if (shared) found.push(...(await syncGrades(host)));

  await student.getJson('/api/annuaire/search?q=martin');
  await student.get('/api/annuaire/photo/1003');
  // The first ask sets off the reading, which asking all the time would hold back: its log line says when it is done.
  assert.equal((await student.get('/api/profile')).status, 202);
  await host.logged("profil : onglet d'export iCal lu");
  await until(async () => (await student.get('/api/profile')).status === 200);
  const [room] = await student.getJson('/api/rooms/list');
  await student.getJson(`/api/rooms/free?date=${nextMonday}&time=1000`);
  await student.getJson(`/api/rooms/schedule?id=${room.id}&date=${nextMonday}`);
  await student.getJson('/api/rooms/map');
  await student.getJson('/api/moodle/courses');

  const week = await weekToSign(host, student);
  await student.getJson('/api/stats');
  const capture = pulseCapture(loopingPulses(8, 0.15));
  assert.equal((await student.post('/api/signature', { json: capture })).status, 200);
  assert.equal((await student.get(`/api/emargement/${week.key}/signature`)).status, 200);
  for (const format of ['xlsx', 'pdf']) {
    const signed = await student.get(`/api/emargement/${week.key}.${format}?signer=1`);
    assert.equal(signed.status, 200, signed.text);
  }

  const feedToken = secretText();
  const feed = `https://cal.norvane.example/export/agenda.ics?check=${feedToken}`;
  await school.publish(feed, { body: 'BEGIN:VCALENDAR\nBEGIN:VEVENT\nEND:VEVENT\nEND:VCALENDAR\n' });
  assert.equal((await student.post('/api/ical/discover')).json.ok, true);
  assert.equal((await student.post('/api/ical/feed', { json: { url: feed } })).json.ok, true);
  const { url: subscription } = await student.getJson('/api/ical/token');
  if (shared) assert.equal((await host.student().get(subscription)).status, 200);
  found.push(feedToken, /([^/]+)\.ics$/.exec(subscription)[1]);

  if (shared) {
    const [lastPortalRequest] = (await school.requests({ host: 'veld.norvane.example' })).slice(-1);
    found.push(...(await pairPhone(host, lastPortalRequest.headers.cookie)));
  }
  assert.equal((await student.post('/api/session/ping')).status, 204);
  return { found, capture };
}

/** The texts by which a secret would show in the clear: as it is, and as an address, a form or JSON writes it. */
const spellings = (secret) => [
  ...new Set([
    secret,
    encodeURIComponent(secret),
    new URLSearchParams({ s: secret }).toString().slice(2),
    JSON.stringify(secret).slice(1, -1),
  ]),
];

/**
 * The point runs of a capture that would show that it lies in the clear: the JSON text that the page posts, and a few
 * points' numbers in a row, with or without their times and pressures.
 */
function captureRuns({ strokes: [{ points }] }) {
  const starts = Array.from({ length: Math.floor((points.length - 20) / 25) }, (_, n) => 10 + 25 * n);
  const memberLists = [
    ['x', 'y'],
    ['x', 'y', 't'],
    ['x', 'y', 't', 'p'],
  ];
  return starts.flatMap((start) => {
    const run = points.slice(start, start + 4);
    const numbers = memberLists.map((members) => ({ numbers: run.flatMap((each) => members.map((m) => each[m])) }));
    return [{ text: JSON.stringify(run).slice(1, -1) }, ...numbers];
  });
}

/** The numbers written in some bytes, in order, each as JavaScript writes it, between commas. */
const numbersIn = (bytes) => `,${(bytes.toString('latin1').match(/-?\d+(?:\.\d+)?/g) ?? []).map(Number).join(',')},`;

function leaksIn(name, bytes, secrets, runs) {
  const leaks = secrets.flatMap((secret) =>
    spellings(secret)
      .filter((spelling) => bytes.includes(Buffer.from(spelling)))
      .map((spelling) => `${name} holds ${spelling}`),
  );
  const numbers = numbersIn(bytes);
  for (const run of runs) {
    const shown = run.text ? bytes.includes(Buffer.from(run.text)) : numbers.includes(`,${run.numbers.join(',')},`);
    if (shown) leaks.push(`${name} holds signature points ${run.text ?? run.numbers.join(',')}`);
  }
  return leaks;
}

const kinds = { local: { shared: false }, shared: { shared: true } };

for (const [kind, mode] of Object.entries(kinds)) {
  test(`after a whole journey on a ${kind} host and a restart, no secret lies in the clear`, async (t) => {
    const places = placesToWrite();
    const password = `Mot de passe é&+=${secretText()}`;
    // A school of its own, whose journal holds this journey alone and whose shared cache starts empty.
    const school = own(await startSchool(), t);
    await school.changePassword('demo', password);
    const env = { ...school.sharedCacheEnvironment, ...places.env };
    const start = async () =>
      own(await startHost({ school, shared: mode.shared, dataDir: places.dataDir, cwd: places.cwd, env }), t);

    const host = await start();
    const typo = `${password.slice(0, -1)}#`;
    assert.match((await host.student().signInStream('demo', typo)).at(-1), /^error:/);
    const first = await signIn(host, password);
    const { found, capture } = await journey(host, school, mode, first);
    // The session that the restart brings back, sealed before the first one signs out.
    const kept = await signIn(host, password);
    found.push(kept.handOff, kept.student.cookies.get('kova_session'), host.localToken);
    const beforeSignOut = places.written();
    assert.equal((await first.student.get('/auth/logout')).status, 303);
    await host.stop();

    const restarted = await start();
    const restored = restarted.student();
    restored.cookies.set('kova_session', kept.student.cookies.get('kova_session'));
    assert.equal((await restored.getJson('/api/whoami')).user_id, accounts.demo.id);
    found.push(restarted.localToken, await restored.csrfToken());
    await restarted.stop();

    const fromSchool = secretsIn(await school.requests());
    assert.ok(
      fromSchool.some((secret) => secret.startsWith('ST-')),
      'the school handed out no ticket',
    );
    const settings = [places.env.KOVA_SIGNATURE_KEY, env.KOVA_CACHE_TOKEN, school.environment.SHEET_ENGINE_TOKEN];
    const feedCheck = new URL(accounts.demo.feedUrl).searchParams.get('check');
    const secrets = [password, typo, ...settings, feedCheck, ...found, ...fromSchool].filter(
      (secret) => secret?.length >= 12,
    );
    const written = new Map([
      ...beforeSignOut,
      ...places.written(),
      ['the log', Buffer.from(host.log + restarted.log)],
    ]);
    assert.ok(
      [...written.keys()].some((name) => name.endsWith('.sealed')),
      'no session was sealed',
    );
    const leaks = [...written].flatMap(([name, bytes]) => leaksIn(name, bytes, secrets, captureRuns(capture)));
    assert.deepEqual(leaks, []);
  });
}
