// The server's documents in the real window: a week's attendance sheet, asked for from its page, ends as a file in the
// Downloads folder, and an error of the server stays in its window where the student can read it.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, readlinkSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { applicationId, useDesktop } from '../support/desktop.js';
import { own, until } from '../support/kova.js';
import { startSchool } from '../support/school.js';

const school = own(await startSchool());
const attendancePage = /page loaded address="http:\/\/127\.0\.0\.1:\d+\/emargement"/g;
const engine = 'libreoffice/convert';

/**
 * Signs in as the demo student and opens the attendance page once the year scan is done, so that every week is there
 * and stays: a page that is still scanning fills itself again.
 */
async function openAttendance(desktop) {
  // The engine is named in the settings file alone, as a student's machine would have it.
  const config = join(desktop.home, '.config', applicationId);
  mkdirSync(config, { recursive: true });
  const { SHEET_ENGINE_URL: url, SHEET_ENGINE_TOKEN: token } = school.environment;
  writeFileSync(join(config, 'kova.toml'), `sheet_engine_url = "${url}"\nsheet_engine_token = "${token}"\n`);
  const kova = await desktop.start({
    env: { KOVA_LOG: 'debug', SHEET_ENGINE_URL: undefined, SHEET_ENGINE_TOKEN: undefined },
  });
  await kova.waitForPage('/');
  await desktop.key('Tab');
  await desktop.key('Return');
  await desktop.type('demo');
  await desktop.key('Tab');
  await desktop.type('demo\n');
  await kova.waitForPage('/planning');
  for (let visit = 1; visit <= 2; visit++) {
    // Planning, Notes, then Émargement in the side bar.
    for (let step = 0; step < 3; step++) await desktop.key('Tab');
    await desktop.key('Return');
    await until(() => kova.log.match(attendancePage)?.length === visit);
    if (visit === 1) await kova.logged('Year scan for group 7:');
  }
  return kova;
}

const sideBarWidth = 260;
const isLinkColour = ([red, green, blue]) => green > red + 80 && blue > red + 60;

/**
 * Where to click for the first week's two downloads, once its card shows. Its buttons are outlined in the link colour:
 * the first long line of that colour is the top of the PDF button, the workbook's lies beside it.
 */
function firstWeekButtons(desktop) {
  const { width, height, rgb } = desktop.display.picture();
  // Right of the side bar, which is of the same colour.
  const content = Array.from({ length: width - sideBarWidth }, (_, x) => x + sideBarWidth);
  const linkColoured = (y) => content.filter((x) => isLinkColour(rgb(x, y)));
  const buttonTop = 40;
  for (let y = 0; y < height; y++) {
    const xs = linkColoured(y);
    const runEnd = xs.findIndex((x, index) => index >= buttonTop && xs[index - buttonTop] === x - buttonTop);
    if (runEnd < 0) continue;
    // Halfway down, the leftmost edge is the PDF button's and the rightmost the workbook's. A link's underline has no
    // edge going down from its left end: it is no button.
    const left = xs[runEnd - buttonTop];
    const middle = y + 15;
    if (!linkColoured(middle).some((x) => x >= left - 10 && x <= left + 2)) continue;
    const across = linkColoured(middle).filter((x) => x >= left - 2);
    return { pdf: [across[0] + 12, middle], xlsx: [across.at(-1) - 12, middle] };
  }
  return null;
}

async function close(desktop, kova) {
  await desktop.close(await desktop.window('KOVA'));
  return kova.ended();
}

const saved = (desktop) => readdirSync(desktop.downloads).toSorted();

/** Clicks a download, and waits until it is saved as a new file, announced, and its window gone. */
async function download(desktop, [x, y]) {
  const before = saved(desktop);
  await desktop.click(x, y);
  const name = await until(() => saved(desktop).find((file) => !before.includes(file)));
  const path = join(desktop.downloads, name);
  await desktop.session.carried(path);
  await until(async () => (await desktop.windows('KOVA')).length === 1);
  return { name, bytes: readFileSync(path) };
}

test("a week's sheet downloads as a workbook and a PDF into the Downloads folder, never over an earlier one", async (t) => {
  const desktop = await useDesktop(school, t);
  await school.reset();
  const kova = await openAttendance(desktop);
  const buttons = await until(() => firstWeekButtons(desktop));

  const workbook = await download(desktop, buttons.xlsx);
  assert.match(workbook.name, /^LE_GU_RIN_emargement_S\d\d\.xlsx$/);
  assert.equal(workbook.bytes.subarray(0, 4).toString('latin1'), 'PK\x03\x04');
  await desktop.session.carried('string "Document enregistré"');

  const again = await download(desktop, buttons.xlsx);
  assert.equal(again.name, workbook.name.replace('.xlsx', ' (2).xlsx'));
  assert.deepEqual(readFileSync(join(desktop.downloads, workbook.name)), workbook.bytes);

  const pdf = await download(desktop, buttons.pdf);
  assert.equal(pdf.name, workbook.name.replace('.xlsx', '.pdf'));
  assert.equal(pdf.bytes.subarray(0, 5).toString('latin1'), '%PDF-');
  const second = await download(desktop, buttons.pdf);
  assert.equal(second.name, workbook.name.replace('.xlsx', ' (2).pdf'));
  assert.equal(kova.status, undefined);

  // With the engine failing, the server's words stay in their window, and nothing is saved.
  await school.fault({ path: engine, action: 'status', status: 500 });
  const [main] = await desktop.windows('KOVA');
  const before = saved(desktop);
  const shown = () => kova.log.match(/page loaded address="http:\/\/127\.0\.0\.1:\d+\/api\/emargement\/\d{8}\.pdf"/g);
  const shownBefore = shown()?.length ?? 0;
  await desktop.click(...buttons.pdf);
  await until(() => shown()?.length > shownBefore);
  const windows = await desktop.windows('KOVA');
  assert.equal(windows.length, 2);
  assert.deepEqual(saved(desktop), before);

  await desktop.close(windows.find((window) => window !== main));
  await until(async () => (await desktop.windows('KOVA')).length === 1);
  assert.equal(await close(desktop, kova), 0);
});

test('a download that cannot be saved is announced as such, and its window goes all the same', async (t) => {
  const desktop = await useDesktop(school, t);
  await school.reset();
  const kova = await openAttendance(desktop);
  const buttons = await until(() => firstWeekButtons(desktop));
  const folders = [
    // A folder that nobody can look into, root included: no free name can be told there.
    {
      make: (path) => symlinkSync(path, path),
      announced: 'string "Too many levels of symbolic links"',
      check: (path) => assert.equal(readlinkSync(path), path),
    },
    // A file where the folder should be: no download can be written there, whoever the test runs as.
    {
      make: (path) => writeFileSync(path, ''),
      announced: 'string "Document non enregistré"',
      check: (path) => assert.equal(readFileSync(path, 'utf8'), ''),
    },
  ];
  for (const { make, announced, check } of folders) {
    rmSync(desktop.downloads, { recursive: true, force: true });
    make(desktop.downloads);
    await desktop.click(...buttons.xlsx);
    await desktop.session.carried(announced);
    await until(async () => (await desktop.windows('KOVA')).length === 1);
    check(desktop.downloads);
  }
  assert.equal(await close(desktop, kova), 0);
});
