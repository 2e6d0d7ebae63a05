import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { today } from '../../tools/school/world/dates.js';
import { weekOfStudent } from '../../tools/school/world/events.js';
import { accounts } from '../../tools/school/world/people.js';
import { applicationId, frenchLocale, useDesktop } from '../support/desktop.js';
import { builtProgram, neutralEnvironment } from '../support/host.js';
import { own, until } from '../support/kova.js';
import { filesUnder, Program } from '../support/program.js';
import { secretsIn, startSchool } from '../support/school.js';

const run = promisify(execFile);
const school = own(await startSchool());
const french = await frenchLocale();

/** Starts the program, and waits until its window shows the page at `path`. */
async function startOn(desktop, path, env) {
  const kova = await desktop.start({ env: { KOVA_LOG: 'debug', ...french, ...env } });
  await kova.waitForPage(path);
  return kova;
}

/** From the sign-in page, by the keyboard as a student would: the button that shows the form, then the form. */
async function signIn(desktop, kova, login = 'demo', password = login) {
  await desktop.key('Tab');
  await desktop.key('Return');
  await desktop.type(login);
  await desktop.key('Tab');
  await desktop.type(`${password}\n`);
  await kova.waitForPage('/planning');
}

async function close(desktop, kova) {
  await desktop.close(await desktop.window('KOVA'));
  return kova.ended();
}

const weekRequests = () => school.requests({ path: 'Agenda.asp' });

/** The keys that the credential store holds for the program, as it stores them and as the server is given one. */
async function storedKeys(desktop) {
  const lookUp = (entry) => run('secret-tool', ['lookup', 'entry', entry], { env: desktop.environment });
  const keys = await Promise.all(
    ['session-seal-key', 'signature-key'].map(async (entry) => (await lookUp(entry)).stdout),
  );
  for (const key of keys) assert.match(key, /^[0-9a-f]{64}$/);
  return keys.flatMap((key) => [key, Buffer.from(key, 'hex').toString('base64')]);
}

test('a student signs in, closes the window, is still signed in at the next start, and no file holds a secret', async (t) => {
  const desktop = await useDesktop(school, t);
  await school.reset();
  const password = `Mot de passe ${randomBytes(12).toString('hex')}`;
  await school.changePassword('demo', password);
  const kova = await startOn(desktop, '/');
  await signIn(desktop, kova, 'demo', password);
  await until(async () => (await weekRequests()).length > 0);
  assert.equal(await close(desktop, kova), 0);

  const mode = (path) => statSync(path).mode & 0o777;
  assert.equal(mode(desktop.dataFolder), 0o700);
  assert.equal(mode(join(desktop.dataFolder, 'web')), 0o700);

  const firstRun = secretsIn(await school.requests());
  await school.reset();
  const again = await startOn(desktop, '/planning');
  await until(async () => (await weekRequests()).length > 0);
  assert.deepEqual(await school.requests({ host: 'cas.norvane.example' }), []);
  assert.match(again.log, /session restaurée/);
  assert.equal(again.origin, kova.origin);
  assert.equal(await close(desktop, again), 0);

  // The keys lie in the credential store alone: neither the log nor any file holds them, the password or what the
  // school handed out, in the clear. The settings file is the student's own, and the program only reads it.
  const secrets = [password, encodeURIComponent(password), ...(await storedKeys(desktop))]
    .concat(firstRun, secretsIn(await school.requests()))
    .filter((secret) => secret.length >= 12);
  // The keyring's own files are the credential store.
  const files = filesUnder(desktop.home, (path) => path === join('.local', 'share', 'keyrings'));
  assert.ok([...files.keys()].some((name) => name.endsWith('.sealed')));
  const leaks = [...files, ['the log', Buffer.from(kova.log + again.log)]].flatMap(([name, bytes]) =>
    secrets.filter((secret) => bytes.includes(Buffer.from(secret))).map((secret) => `${name} holds ${secret}`),
  );
  assert.deepEqual(leaks, []);
});

test('a link to another site goes to the system opener, and the window stays', async (t) => {
  const desktop = await useDesktop(school, t);
  const kova = await startOn(desktop, '/');
  // The SSO button, the note that unfolds, then the footer's link to the portal.
  for (let step = 0; step < 3; step++) await desktop.key('Tab');
  await desktop.key('Return');
  await until(() => desktop.openedAddresses().length > 0);
  assert.deepEqual(desktop.openedAddresses(), ['https://veld.norvane.example/']);
  assert.equal(kova.status, undefined);
  assert.equal(await close(desktop, kova), 0);
});

/** "HH:MM" in Paris, `minutes` from now. */
function parisClock(minutes) {
  const at = new Date(Date.now() + minutes * 60_000);
  return at.toLocaleTimeString('fr', { timeZone: 'Europe/Paris', hour: '2-digit', minute: '2-digit' });
}

test('the next class is announced on the session bus', async (t) => {
  // A class nine minutes away stays within the ten of the notice for eight more, far longer than the start takes;
  // it must start today.
  await until(() => parisClock(9) > parisClock(0), 15 * 60_000);
  const desktop = await useDesktop(school, t);
  await school.reset();
  const [event] = weekOfStudent(accounts.demo, today());
  await school.changeEvent(event.id, {
    date: today(),
    start: parisClock(9),
    end: parisClock(10),
    title: 'Cours imminent',
  });

  const kova = await startOn(desktop, '/');
  await signIn(desktop, kova);
  await desktop.session.carried('string "Prochain cours"');
  await desktop.session.carried('Cours imminent');
  assert.equal(await close(desktop, kova), 0);
});

test('a broken settings file, a damaged session and no credential store do not stop the start', async (t) => {
  const desktop = await useDesktop(school, t);
  const config = join(desktop.home, '.config', applicationId);
  mkdirSync(config, { recursive: true });
  writeFileSync(join(config, 'kova.toml'), Buffer.from([0x63, 0x61, 0xff, 0x3d, 0x22, 0x0a]));
  mkdirSync(desktop.dataFolder, { recursive: true, mode: 0o700 });
  const session = join(desktop.dataFolder, 'session-0123456789abcdef.sealed');
  writeFileSync(session, 'not a sealed session');

  const kova = await startOn(desktop, '/', { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(desktop.home, 'no-bus')}` });
  assert.match(kova.log, /credential store unavailable/);
  // Without its key the file cannot be judged, so it stays for a start that has one.
  assert.equal(readFileSync(session, 'utf8'), 'not a sealed session');
  assert.equal(await close(desktop, kova), 0);
});

test('without a display the program says why it cannot start, and the sheet reader needs none', async () => {
  const kova = new Program(builtProgram('kova'), [], { env: neutralEnvironment() });
  assert.equal(await kova.ended, 1);
  assert.match(kova.log, /no display/);

  // An empty input is no sheet: the child ends with 1, and says nothing on either stream.
  const child = new Program(builtProgram('kova'), ['--extract-sheet', '--ignored'], { env: neutralEnvironment() });
  child.endInput();
  assert.equal(await child.ended, 1);
  assert.equal(child.output + child.log, '');
});
