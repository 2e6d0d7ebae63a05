import { execFile } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { Program, projectPath, temporaryFolder } from '../../tests/support/program.js';
import { startSchool } from '../../tests/support/school.js';
import { runUntilStopped, startReleaseHost } from './release-host.js';

const school = process.env.VELD_URL ? undefined : await startSchool({ echo: true });

/** Whether the session bus has a credential store, or can start one. */
async function credentialStoreRuns() {
  const ask = (method) =>
    promisify(execFile)('gdbus', [
      'call',
      '--session',
      '--dest=org.freedesktop.DBus',
      '--object-path=/org/freedesktop/DBus',
      `--method=org.freedesktop.DBus.${method}`,
    ]).then(
      ({ stdout }) => stdout.includes("'org.freedesktop.secrets'"),
      () => false,
    );
  return (await ask('ListNames')) || (await ask('ListActivatableNames'));
}

/** With the stand-in school: its way in, folders of its own, and a signature key where no store keeps one. */
async function standInSettings() {
  const profile = temporaryFolder();
  const folders = { XDG_CONFIG_HOME: 'config', XDG_DATA_HOME: 'data', XDG_CACHE_HOME: 'cache' };
  for (const [name, folder] of Object.entries(folders)) {
    folders[name] = join(profile, folder);
    mkdirSync(folders[name], { mode: 0o700 });
  }
  const signature = (await credentialStoreRuns())
    ? {}
    : { KOVA_SIGNATURE_KEY: randomBytes(32).toString('base64'), KOVA_SIGNATURE_USERS: '*' };
  return { ...school.environment, ...folders, ...signature };
}

async function runWindow() {
  const env = { ...process.env, ...(school && (await standInSettings())) };
  const kova = new Program(projectPath('build/release/bin/kova'), [], { env, echo: true });
  if (school) console.log('The school is a stand-in: sign in as "demo", with the password "demo".');
  const signalled = new Promise((done) => process.on('SIGTERM', done).on('SIGINT', done));
  await Promise.race([signalled, kova.ended]);
  if (kova.status === undefined) await kova.stop();
  await school?.stop();
  process.exitCode = kova.status === 0 ? 0 : 1;
}

async function runInBrowser() {
  // A browser does not know the local token, so it needs the shared mode.
  const host = await startReleaseHost({ school, shared: true });
  const stopped = runUntilStopped(host, school);
  console.log(`KOVA is at ${host.url}/ (Ctrl+C stops it).`);
  if (school) console.log('The school is a stand-in: sign in as "demo", with the password "demo".');
  await stopped;
}

await (process.env.DISPLAY || process.env.WAYLAND_DISPLAY ? runWindow() : runInBrowser());
