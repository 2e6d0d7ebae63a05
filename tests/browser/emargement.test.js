// The attendance page: the status of the student's sheet, a card per week with both downloads, and the answers for
// course titles without a unit.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';
import { useBrowser } from '../support/browser.js';
import { until, useKova } from '../support/kova.js';

const { school, host } = await useKova();
const browser = await useBrowser(school);
const demo = await host.signIn('demo');

const week = {
  week: 11,
  monday: '10/03/2026',
  friday: '14/03/2026',
  key: '20260309',
  slots: 3,
  total: '20:05',
  partial: true,
};
const sheet = {
  status: 'ready',
  header: {
    last_name: 'LE GUÉRIN',
    first_name: 'Camille',
    formation: 'FISE A2',
    taf: 'RESO',
    campus: 'KERLO',
    contract: '',
    ue: [],
  },
  campus: 'KERLO',
  filename: 'x.pdf',
  ue: [
    { label: 'Réseaux', code: 'RES110' },
    { label: '<b>Analyse</b>', code: 'MAT110' },
  ],
  ue_shared: false,
  unlabelled: [],
  composed: false,
};
const gap = (title, more) => ({
  title,
  key: title.toLowerCase(),
  slots: 2,
  code: '',
  mine: false,
  typed: false,
  shared: '',
  voters: 0,
  shared_typed: false,
  answered: false,
  ...more,
});

async function openPage(t, weeks) {
  const page = await browser.open(t, demo, null, { serviceWorkers: 'block' });
  const posted = [];
  await page.route('/api/emargement/weeks', (route) => route.fulfill({ json: weeks }));
  await page.route('/api/emargement/ue-pairing', async (route) => {
    posted.push(route.request().postDataJSON());
    await route.fulfill({ json: { ue_gaps: [gap('Soutien', { mine: true, code: 'RES110', answered: true })] } });
  });
  await page.goto('/emargement');
  return { page, posted };
}

test('each week offers its sheet as PDF and as a workbook, with its hours', async (t) => {
  const { page } = await openPage(t, { weeks: [week], sheet, scanning: false, undated: 0 });
  const card = page.locator('.em-week');
  await card.waitFor();
  assert.match(await card.locator('.em-meta').textContent(), /3 créneaux · 20 h 05\s*total incomplet/);
  const links = await card.locator('.em-dl').evaluateAll((nodes) => nodes.map((node) => node.getAttribute('href')));
  assert.deepEqual(links, ['/api/emargement/20260309.pdf', '/api/emargement/20260309.xlsx']);
  assert.match(await page.locator('.em-status.ok').textContent(), /Fiche\s+KERLO · RESO/);
});

test('a title without a unit is paired from the dialog, and a wrong hand-written code is never sent', async (t) => {
  const { page, posted } = await openPage(t, {
    weeks: [week],
    sheet,
    scanning: false,
    undated: 0,
    ue_gaps: [gap('Soutien'), gap('Tutorat', { shared: 'MAT110', voters: 3 })],
  });
  await page.locator('.em-gaps-open').click();
  const options = await page.locator('#em-gap-soutien option').allTextContents();
  assert.deepEqual(options, ['— aucun —', 'RES110 — Réseaux', 'MAT110 — <b>Analyse</b>', '— écrire un code —']);
  assert.equal(await page.locator('#em-gap-tutorat option').first().textContent(), '3 camarades : MAT110');

  await page.locator('#em-gap-tutorat').selectOption('--ecrire--');
  await page.locator('.em-gap-code:visible').fill('A B');
  await page.locator('.em-gap-ok:visible').click();
  await page.getByText('Un code UE : lettres, chiffres, tiret ou souligné, 32 caractères au plus.').waitFor();
  assert.deepEqual(posted, []);

  await page.locator('#em-gap-soutien').selectOption('RES110');
  await page.locator('#em-pair-done-sum').getByText('1 intitulé déjà apparié').waitFor();
  assert.deepEqual(posted, [{ title: 'Soutien', code: 'RES110', blank: false }]);
});

test('the real page shows the demo student their own sheet, and downloads both forms of a week', async (t) => {
  // The first visit starts the year scan, which gives way to every request of the student: the log is watched.
  const first = await browser.open(t, demo, '/emargement', { serviceWorkers: 'block' });
  await first.locator('.em-status.ok').getByText('KERLO').waitFor();
  await until(() => /Year scan for group 7:/.test(host.log));

  const page = await browser.open(t, demo, '/emargement', { serviceWorkers: 'block' });
  const card = page.locator('.em-week').first();
  await card.waitFor();
  for (const [label, signature] of [
    ['PDF', '%PDF-'],
    ['Excel', 'PK'],
  ]) {
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      card.getByText(label, { exact: true }).click(),
    ]);
    assert.match(download.suggestedFilename(), /^LE_GU_RIN_emargement_S\d\d\.(pdf|xlsx)$/);
    const bytes = await readFile(await download.path());
    assert.equal(bytes.subarray(0, signature.length).toString('latin1'), signature);
  }
});
