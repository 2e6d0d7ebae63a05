import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { basename, dirname, extname, join } from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { applicationId, useDesktop } from '../support/desktop.js';
import { builtProgram } from '../support/host.js';
import { own } from '../support/kova.js';
import { temporaryFolder } from '../support/program.js';
import { startSchool } from '../support/school.js';
import { patienceMs } from '../support/until.js';

const run = promisify(execFile);
const school = own(await startSchool());

/** Installs the build that the tests run, as `cmake --install` would for a user, and gives the prefix. */
async function install() {
  const prefix = temporaryFolder();
  const build = dirname(dirname(builtProgram('kova')));
  await run('cmake', ['--install', build, '--prefix', prefix], { timeout: patienceMs });
  return prefix;
}

const prefix = await install();

test('the installed program, started from another folder, serves its own static folder to the sign-in page', async (t) => {
  const desktop = await useDesktop(school, t);
  const elsewhere = temporaryFolder();
  const kova = await desktop.start({ program: join(prefix, 'bin/kova'), cwd: elsewhere, env: { KOVA_LOG: 'debug' } });
  await kova.waitForPage('/');

  const style = await fetch(`${kova.origin}/static/style.css`);
  assert.equal(style.status, 200);
  assert.deepEqual(Buffer.from(await style.arrayBuffer()), readFileSync(join(prefix, 'lib/kova/static/style.css')));
  // The window's icon is read from the static folder too.
  assert.doesNotMatch(kova.log, /no icon of their own/);

  await desktop.close(await desktop.window('KOVA'));
  assert.equal(await kova.ended(), 0);
});

test('the installation holds kova alone, and a valid desktop entry that starts it with its own icons', async () => {
  assert.deepEqual(readdirSync(join(prefix, 'bin')), ['kova']);

  const entry = join(prefix, 'share/applications', `${applicationId}.desktop`);
  const { stdout } = await run('desktop-file-validate', [entry], { timeout: patienceMs });
  assert.equal(stdout, '');
  const lines = readFileSync(entry, 'utf8').matchAll(/^(\w+)=(.*)$/gm);
  const fields = Object.fromEntries(Array.from(lines, ([, key, value]) => [key, value]));
  assert.equal(fields.Exec, 'kova');
  assert.equal(fields.Icon, applicationId);

  const icons = readdirSync(join(prefix, 'share/icons/hicolor'), { recursive: true }).filter((path) => extname(path));
  assert.deepEqual(new Set(icons.map((path) => basename(path, extname(path)))), new Set([applicationId]));
  assert.ok(icons.some((path) => path.startsWith('scalable/apps/')));
});
