// Signing from the attendance page: a week's preview, then its signed sheet.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { useBrowser } from '../support/browser.js';
import { zipEntry } from '../support/documents.js';
import { until, useKova } from '../support/kova.js';
import { loopingPulses, pulseCapture } from '../support/signatures.js';

const { school, host } = await useKova({
  env: { KOVA_SIGNATURE_USERS: '42', KOVA_SIGNATURE_KEY: 'cd'.repeat(32) },
});
const browser = await useBrowser(school);
const demo = await host.signIn('demo');

const pngOf = (src) => Buffer.from(src.replace(/^data:image\/png;base64,/, ''), 'base64');

test('a student previews a week, then downloads it signed', async (t) => {
  const saved = await demo.post('/api/signature', { json: pulseCapture(loopingPulses(8, 0.15)) });
  assert.equal(saved.status, 200, saved.text);
  await demo.get('/api/emargement/weeks');
  await until(() => /Year scan for group 7:/.test(host.log));

  const page = await browser.open(t, demo, '/emargement', { serviceWorkers: 'block' });
  await page.locator('.em-sign-ready').getByText('tracé enregistré').waitFor();
  const strip = page.locator('.em-week-wrap').first().locator('.em-sign');
  await strip.locator('.em-sign-btn').click();
  const pictures = strip.locator('.em-sign-out img');
  await pictures.nth(2).waitFor();
  assert.equal(await strip.locator('.em-sign-btn').textContent(), "Masquer l'aperçu");
  assert.deepEqual(await pictures.evaluateAll((nodes) => nodes.map((node) => node.alt)), [
    'Signature de la ligne 1',
    'Signature de la ligne 2',
    'Signature de la ligne 3',
  ]);
  const shown = await pictures.evaluateAll((nodes) => nodes.map((node) => node.getAttribute('src')));

  const [download] = await Promise.all([
    page.waitForEvent('download'),
    strip.locator('.em-sign-dl', { hasText: 'Excel signée' }).click(),
  ]);
  assert.match(download.suggestedFilename(), /^LE_GU_RIN_emargement_S\d\d\.xlsx$/);
  const workbook = readFileSync(await download.path());
  for (const [index, src] of shown.entries())
    assert.deepEqual(await zipEntry(workbook, `xl/media/signature${index + 1}.png`), pngOf(src));
});

test('a gesture that cannot sign withdraws signing from every week', async (t) => {
  const page = await browser.open(t, demo, null, { serviceWorkers: 'block' });
  const week = (key) => ({ week: 11, monday: '', friday: '', key, slots: 3, total: '3:00', partial: false });
  await page.route('/api/emargement/weeks', (route) =>
    route.fulfill({
      json: {
        weeks: [week('20260309'), week('20260316')],
        sheet: null,
        scanning: false,
        undated: 0,
        signature: { stored: true, count: 2, expires_at: 1_900_000_000 },
      },
    }),
  );
  const refusal = "Le geste enregistré n'a pas pu être reproduit. Réenregistre ta signature.";
  await page.route('/api/emargement/*/signature', (route) => route.fulfill({ status: 422, body: refusal }));
  await page.goto('/emargement');
  await page.locator('.em-sign-ready').getByText('2 gestes').waitFor();
  assert.equal(await page.locator('.em-sign').count(), 2);

  await page.locator('.em-sign-btn').first().click();
  await page.locator('.em-status.warn').getByText('Signature inutilisable').waitFor();
  assert.equal(await page.locator('.em-sign').count(), 0);
  assert.equal(await page.locator('.em-sign-ready').count(), 0);
  assert.match(await page.locator('#em-status').textContent(), new RegExp(`${refusal}.*✎ Ajouter une signature`));
});
