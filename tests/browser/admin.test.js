import assert from 'node:assert/strict';
import { test } from 'node:test';
import { addDays, mondayOf, today } from '../../tools/school/world/dates.js';
import { useBrowser } from '../support/browser.js';
import { useKova } from '../support/kova.js';

const { school, redis, host } = await useKova({ shared: true, redis: true });
const browser = await useBrowser(school);
const [admin, demo] = await Promise.all([host.signIn('admin'), host.signIn('demo')]);

const wednesday = addDays(mondayOf(today()), 2);
const calendarUrl = 'https://cal.outside.example/bde.ics';
// 11:00 in UTC, which the timetable shows at Paris time.
const calendar = [
  'BEGIN:VCALENDAR',
  'BEGIN:VEVENT',
  'UID:gala',
  'SUMMARY:Gala <b>du BDE</b>',
  `DTSTART:${wednesday}T110000Z`,
  `DTEND:${wednesday}T120000Z`,
  'END:VEVENT',
  'END:VCALENDAR',
  '',
].join('\r\n');

async function fillForm(page, { slug, name, url }) {
  if (slug !== undefined) await page.fill('input[name="slug"]', slug);
  await page.fill('input[name="name"]', name);
  if (url !== undefined) await page.fill('input[name="ical_url"]', url);
  await page.click('button[type="submit"]');
}

test('an administrator manages an association whose events a student sees on the timetable', async (t) => {
  await school.publish(calendarUrl, { body: calendar });
  const page = await browser.open(t, admin, '/admin');
  await page.getByText('Aucune asso enregistrée.').waitFor();

  await fillForm(page, { slug: 'bde', name: 'Bureau', url: calendarUrl });
  await page.locator('#asso-form-msg.ok', { hasText: 'Enregistré.' }).waitFor();
  const row = page.locator('.asso-row');
  await row.locator('.asso-name', { hasText: 'Bureau' }).waitFor();
  assert.equal(await row.locator('.asso-state.on').textContent(), 'active');
  assert.equal(await row.getAttribute('title'), calendarUrl);

  await row.locator('.btn-edit').click();
  assert.equal(await page.locator('input[name="slug"]').getAttribute('readonly'), '');
  assert.equal(await page.inputValue('input[name="name"]'), 'Bureau');
  await fillForm(page, { name: 'BDE <Norvane>' });
  await row.locator('.asso-name', { hasText: 'BDE <Norvane>' }).waitFor();
  assert.equal(await page.locator('input[name="slug"]').getAttribute('readonly'), null);

  // The server's refusal is shown as it comes.
  await fillForm(page, { slug: 'all', name: 'Index', url: calendarUrl });
  await page.locator('#asso-form-msg.err', { hasText: 'Invalid slug' }).waitFor();

  const planning = await browser.open(t, demo, '/planning', { serviceWorkers: 'block' });
  const tile = planning.locator('.asso-event', { hasText: 'Gala <b>du BDE</b>' });
  await tile.waitFor();
  assert.equal(await tile.locator('.asso-badge').textContent(), 'BDE <Norvane>');
  await tile.click();
  await planning
    .getByText(/1[23]:00/)
    .first()
    .waitFor();

  // Refusing the confirmation sends nothing; accepting it deletes.
  page.once('dialog', (dialog) => dialog.dismiss());
  await row.locator('.btn-del').click();
  assert.equal(await row.count(), 1);
  assert.deepEqual(await redis.command('SMEMBERS', 'assos:all'), ['bde']);
  page.once('dialog', (dialog) => {
    assert.equal(dialog.message(), "Supprimer l'asso « bde » ?");
    dialog.accept();
  });
  await row.locator('.btn-del').click();
  await page.getByText('Aucune asso enregistrée.').waitFor();
});

test('the page itself refuses a slug that the server would', async (t) => {
  const page = await browser.open(t, admin, '/admin');
  const slug = page.locator('input[name="slug"]');
  const cases = [
    ['bde', true],
    ['bde-2026', true],
    ['b', false],
    ['Bde', false],
    ['b d e', false],
    ['bde_', false],
    ['x'.repeat(33), false],
  ];
  for (const [value, valid] of cases) {
    await slug.fill(value);
    assert.equal(await slug.evaluate((input) => input.checkValidity()), valid, value);
  }
});

test('the administration page is for administrators alone', async () => {
  const answer = await demo.get('/admin');
  assert.deepEqual([answer.status, answer.headers.location], [303, '/']);
  assert.equal((await host.student().get('/admin')).status, 303);
});
