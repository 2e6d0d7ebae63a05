import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { frenchLocale, useDesktop } from '../support/desktop.js';
import { own, until } from '../support/kova.js';
import { startSchool } from '../support/school.js';

const school = own(await startSchool());
const desktop = await useDesktop(school);
const french = await frenchLocale();

/** Starts the program, and waits until its window shows the page of `path`. */
async function startOn(path, env) {
  const kova = await desktop.start({ env: { KOVA_LOG: 'debug', ...french, ...env } });
  await kova.logged(`page loaded`);
  await kova.waitForPage(path);
  return kova;
}

async function close(kova) {
  await desktop.close(await desktop.window('KOVA'));
  return kova.ended();
}

const signOnRequests = async () => (await school.requests({ host: `cas.norvane.example` })).length;

test('a student signs in, sees the week, closes the window, and is still signed in at the next start', async () => {
  await school.reset();
  const kova = await startOn('/');
  await desktop.key('Tab');
  await desktop.key('Return');
  await desktop.type('demo');
  await desktop.key('Tab');
  await desktop.type('demo\n');
  await kova.waitForPage('/planning');
  await until(async () => (await school.requests({ path: 'Agenda.asp' })).length > 0);
  assert.equal(await close(kova), 0);

  const mode = (path) => statSync(path).mode & 0o777;
  assert.equal(mode(desktop.dataFolder), 0o700);
  assert.equal(mode(join(desktop.dataFolder, 'web')), 0o700);

  await school.reset();
  const again = await startOn('/planning');
  await until(async () => (await school.requests({ path: 'Agenda.asp' })).length > 0);
  assert.equal(await signOnRequests(), 0);
  assert.match(again.log, /session restaurée/);
  assert.equal(await close(again), 0);
});
