import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { useDesktop } from '../../tests/support/desktop.js';
import { builtProgram } from '../../tests/support/host.js';
import { own } from '../../tests/support/kova.js';
import { Program, temporaryFolder } from '../../tests/support/program.js';
import { startSchool } from '../../tests/support/school.js';
import { inTurns } from './figures.js';

const turns = 7;

/** Milliseconds from the program's start to its sign-in page, as the window's own log dates the page's load. */
async function kovaStart(desktop) {
  const started = Date.now();
  const kova = await desktop.start({ env: { KOVA_LOG: 'debug' } });
  await kova.waitForPage('/');
  const [, loadedAt] = /^(\S+) DEBUG kova::shell: page loaded/m.exec(kova.log);
  await desktop.close(await desktop.window('KOVA'));
  await kova.ended();
  return Date.parse(loadedAt) - started;
}

/** The same for a window that has nothing but a web view, on a static page. */
async function bareStart(desktop, page) {
  const started = Date.now();
  const bare = new Program(builtProgram('kova-bare-window'), [page], { env: desktop.environment });
  const [, loadedAt] = await bare.waitFor(() => /^(\d+)\n/.exec(bare.output));
  await bare.ended;
  return Number(loadedAt) - started;
}

export default async function* (run) {
  const school = own(await startSchool(), run);
  const desktop = await useDesktop(school, run);
  const page = join(temporaryFolder(), 'page.html');
  writeFileSync(page, '<!doctype html><html lang="fr"><title>KOVA</title><h1>KOVA</h1></html>\n');
  const address = pathToFileURL(page).href;

  // The first start makes the keys and the profile, as only a first start ever does.
  await kovaStart(desktop);
  await bareStart(desktop, address);
  const figures = await inTurns(
    turns,
    () => kovaStart(desktop),
    () => bareStart(desktop, address),
  );
  yield {
    title: 'From the start of the desktop program to its loaded sign-in page',
    ...figures,
    against: 'a bare WebKitGTK window loading a static page',
    unit: 'ms',
    atMost: 1.25,
  };
}
