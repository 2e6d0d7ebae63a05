import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { today } from '../../tools/school/world/dates.js';
import { weekOfStudent } from '../../tools/school/world/events.js';
import { accounts } from '../../tools/school/world/people.js';
import { applicationId, frenchLocale, useDesktop } from '../support/desktop.js';
import { builtProgram, neutralEnvironment } from '../support/host.js';
import { own, until } from '../support/kova.js';
import { Program } from '../support/program.js';
import { startSchool } from '../support/school.js';

const school = own(await startSchool());
const french = await frenchLocale();

/** Starts the program, and waits until its window shows the page at `path`. */
async function startOn(desktop, path, env) {
  const kova = await desktop.start({ env: { KOVA_LOG: 'debug', ...french, ...env } });
  await kova.waitForPage(path);
  return kova;
}

/** From the sign-in page, by the keyboard as a student would: the button that shows the form, then the form. */
async function signIn(desktop, kova, login = 'demo') {
  await desktop.key('Tab');
  await desktop.key('Return');
  await desktop.type(login);
  await desktop.key('Tab');
  await desktop.type(`${login}\n`);
  await kova.waitForPage('/planning');
}

async function close(desktop, kova) {
  await desktop.close(await desktop.window('KOVA'));
  return kova.ended();
}

const weekRequests = () => school.requests({ path: 'Agenda.asp' });

test('a student signs in, sees the week, closes the window, and is still signed in at the next start', async (t) => {
  const desktop = await useDesktop(school, t);
  await school.reset();
  const kova = await startOn(desktop, '/');
  await signIn(desktop, kova);
  await until(async () => (await weekRequests()).length > 0);
  assert.equal(await close(desktop, kova), 0);

  const mode = (path) => statSync(path).mode & 0o777;
  assert.equal(mode(desktop.dataFolder), 0o700);
  assert.equal(mode(join(desktop.dataFolder, 'web')), 0o700);

  await school.reset();
  const again = await startOn(desktop, '/planning');
  await until(async () => (await weekRequests()).length > 0);
  assert.deepEqual(await school.requests({ host: 'cas.norvane.example' }), []);
  assert.match(again.log, /session restaurée/);
  assert.equal(again.origin, kova.origin);
  assert.equal(await close(desktop, again), 0);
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
  // A class that starts in five minutes must start today.
  await until(() => parisClock(5) > parisClock(0), 15 * 60_000);
  const desktop = await useDesktop(school, t);
  await school.reset();
  const [event] = weekOfStudent(accounts.demo, today());
  await school.changeEvent(event.id, {
    date: today(),
    start: parisClock(5),
    end: parisClock(6),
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
