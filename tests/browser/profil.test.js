import assert from 'node:assert/strict';
import { test } from 'node:test';
import { narrow, useBrowser } from '../support/browser.js';
import { useKova } from '../support/kova.js';

const { school, host } = await useKova({ shared: true });
const browser = await useBrowser(school);
const demo = await host.signIn('demo');

const reading = (value, source = 'DossierScolarite') => ({ value, source, read_at: '2025-09-15T08:00:00.120+00:00' });
const field = (value, more) => ({
  reading: value && reading(value),
  sources_tried: ['DossierScolarite'],
  conflict: null,
  ...more,
});
const untried = { reading: null, sources_tried: [], conflict: null };
const profile = {
  first_name: '',
  last_name: '',
  formation: field('Cycle ingénieur', { sources_tried: ['ParcoursTab'] }),
  year: field('2025 - A2'),
  campus: field('Valmor'),
  entry_date: untried,
  exit_date: field(null, { sources_tried: ['DossierScolarite', 'EmargementHeader'] }),
  lv2: field('<b>Espagnol</b>'),
  taf_a2: field('Robotique', { conflict: reading('Data', 'EmargementHeader') }),
  taf_a3: field(null),
  cursus: field('Prépa'),
  inscriptions: [
    { formation: 'x', year: 2025, level: 'A2', start: '01/09/2025', end: '31/08/2026' },
    { formation: 'x', year: 2024, level: 'A1', start: '01/09/2024', end: '31/08/2025' },
  ],
  built_at: '2025-09-15T08:00:00.120+00:00',
};

async function openWith(t, routes, options) {
  const page = await browser.open(t, demo, null, { serviceWorkers: 'block', ...options });
  for (const [path, fulfil] of Object.entries(routes)) await page.route(path, fulfil);
  await page.goto('/profil');
  return page;
}

for (const [size, viewport] of Object.entries({ wide: undefined, narrow })) {
  test(`a student reads their record as the portal gives it (${size})`, async (t) => {
    const page = await browser.open(t, demo, '/profil', viewport && { viewport });
    await page.getByText('Parcours année par année').waitFor({ timeout: 120_000 });
    assert.equal(
      await page.locator('.field-card').filter({ hasText: 'Campus courant' }).locator('.field-value').textContent(),
      'Valmor',
    );
    assert.match(
      await page.locator('.field-card').filter({ hasText: 'Campus courant' }).locator('.field-src').textContent(),
      /^Lu sur dossier scolarité le \d\d\/\d\d\/\d{4}$/,
    );
    assert.equal(await page.locator('.hist li.now').count(), 1);
    assert.equal(await page.locator('#profil-portrait').isVisible(), true);
    await page.getByText('Tes horaires viennent de l’agenda de l’école.').waitFor();
  });
}

test('each field says where it was read, what disagrees, and what has not been found', async (t) => {
  const page = await openWith(t, {
    '/api/profile': (route) => route.fulfill({ json: profile }),
    '/api/annuaire/photo/*': (route) => route.fulfill({ status: 404 }),
  });
  await page.getByText('nom non lu').waitFor();
  await page.locator('#profil-initials').getByText('?').waitFor();
  assert.equal(await page.locator('#profil-portrait').isHidden(), true);
  assert.equal(await page.locator('#profil-meta').textContent(), 'Cycle ingénieur•2025 - A2');

  const card = (label) => page.locator('.field-card').filter({ has: page.getByText(label, { exact: true }) });
  assert.equal(await card('LV2').locator('.field-value').textContent(), '<b>Espagnol</b>');
  assert.equal(
    await card('Affectation TAF A2').locator('.field-conflict').textContent(),
    'Désaccord\u00a0: le en-tête d’émargement indique «\u00a0Data\u00a0». À vérifier auprès de la scolarité.',
  );
  assert.equal(await card('Date d’entrée').locator('.field-src').textContent(), 'Pas encore cherché.');
  assert.equal(
    await card('Date prévisionnelle de sortie').locator('.field-src').textContent(),
    'Rien dans\u00a0: dossier scolarité, en-tête d’émargement.',
  );
  assert.equal(await card('Affectation TAF A3').getAttribute('class'), 'field-card empty');
  assert.deepEqual(await page.locator('.hist li').evaluateAll((items) => items.map((item) => item.className)), [
    'now',
    '',
  ]);
});

test('a profile that takes too long stops the polling with a word', async (t) => {
  let asked = 0;
  const page = await openWith(t, {
    '/api/profile': (route) => {
      asked += 1;
      return route.fulfill({ status: 202, json: { status: 'building' } });
    },
  });
  await page.clock.install();
  await page.goto('/profil');
  for (let poll = 0; poll < 21; poll++) await page.clock.runFor(1500);
  await page.getByText('La lecture prend plus de temps que prévu. Réessaie dans un instant.').waitFor();
  assert.ok(asked >= 21);
});

test('saving the agenda link tells how many slots it read', async (t) => {
  let events = 1;
  const page = await openWith(t, {
    '/api/ical/feed': (route) =>
      route.request().method() === 'POST'
        ? route.fulfill({ json: { ok: true, events } })
        : route.fulfill({ json: { configured: false, url: '' } }),
  });
  await page.getByText('Aucun lien enregistré.').waitFor();
  await page.getByRole('button', { name: 'Enregistrer' }).click();
  await page.getByText('Colle d’abord le lien.').waitFor();
  await page
    .getByLabel('Lien ICS de ton agenda VELD')
    .fill('https://cal.norvane.example/veldcal/getics?login=demo&check=1');
  await page.getByRole('button', { name: 'Enregistrer' }).click();
  await page.getByText('Lien enregistré : 1 créneau lu.').waitFor();
  events = 3;
  await page.getByRole('button', { name: 'Enregistrer' }).click();
  await page.getByText('Lien enregistré : 3 créneaux lus.').waitFor();
  assert.equal(await page.getByRole('button', { name: 'Oublier' }).isVisible(), true);
});
