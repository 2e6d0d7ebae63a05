import assert from 'node:assert/strict';
import { test } from 'node:test';
import { directoryMembers } from '../../tools/school/world/directory.js';
import { narrow, useBrowser } from '../support/browser.js';
import { useKova } from '../support/kova.js';

const { school, host } = await useKova({ shared: true });
const browser = await useBrowser(school);
const demo = await host.signIn('demo');

const students = directoryMembers('134').length - 3;
const person = (index, more) => ({
  id_objet: String(1000 + index),
  name: `Prénom${index} NOM`,
  email: '',
  group: '',
  ...more,
});
const answerOf = (entries, more) => ({
  entries,
  complete: true,
  mode: 'directory',
  refreshing: false,
  notice: null,
  ...more,
});

/** Opens the page with search answers of the test's choosing: a function of the query that gives one, or a route. */
async function openWith(t, answer, path = '/annuaire', options = {}) {
  const page = await browser.open(t, demo, null, { serviceWorkers: 'block', ...options });
  await page.route('/api/annuaire/search*', async (route) => {
    const given = await answer(new URL(route.request().url()).searchParams);
    await route.fulfill(given.status ? given : { json: given });
  });
  await page.goto(path);
  return page;
}

for (const [size, viewport] of Object.entries({ wide: undefined, narrow })) {
  test(`a student sees the directory fill while it is read, then finds people in it (${size})`, async (t) => {
    const page = await browser.open(t, demo, '/annuaire', viewport && { viewport });
    await page.locator('.annuaire-card').first().waitFor();
    await page.getByText(`Étudiants — 50 / ${students}`).waitFor();
    assert.equal(await page.locator('#annuaire-loader').isHidden(), true);

    await page.getByLabel('Rechercher').fill('roy fils');
    const card = page.locator('.annuaire-card');
    await page.getByText('Résultats — 1 / 1').waitFor();
    assert.equal(await card.locator('.annuaire-name').textContent(), '<img src=x onerror=alert(1)> ROY & <b>FILS</b>');
    assert.equal(await card.locator('.annuaire-name img, .annuaire-name b').count(), 0);
    await card.locator('img.annuaire-photo').evaluate((image) => image.decode());

    await page.getByLabel('Rechercher').fill('testard');
    await page.getByText('Lucas TESTARD').waitFor();
    await page.getByLabel('Rechercher').fill('zzzz');
    await page.getByText('Aucun résultat').waitFor();
  });
}

test('a link with a directory and a name opens on them, and a long name is cut', async (t) => {
  const asked = [];
  const name = 'x'.repeat(100);
  const page = await openWith(
    t,
    (query) => {
      asked.push(Object.fromEntries(query));
      return answerOf([], { mode: 'search' });
    },
    `/annuaire?dir=133&q=${name}`,
  );
  await page.getByText('Résultats de recherche.').waitFor();
  assert.equal(await page.getByLabel('Annuaire').inputValue(), '133');
  assert.equal(await page.getByLabel('Rechercher').inputValue(), 'x'.repeat(64));
  assert.deepEqual(asked, [{ dir: '133', q: 'x'.repeat(64) }]);
});

test('cards come fifty at a time, and an entry without a number shows initials', async (t) => {
  const people = Array.from({ length: 120 }, (_, index) => person(index));
  people[0] = person(0, { id_objet: '12a', name: 'Aaron BLANC', email: 'a b@x' });
  const page = await openWith(t, () => answerOf(people));
  const more = page.locator('#annuaire-load-more');
  await more.getByText('Voir plus (50 suivants)').waitFor();
  assert.equal(await page.locator('.annuaire-card').count(), 50);
  assert.equal(await page.locator('.annuaire-card').first().locator('.annuaire-photo-placeholder').textContent(), 'AB');
  assert.equal(await page.locator('.annuaire-email').count(), 0);
  await more.click();
  await more.getByText('Voir plus (20 suivants)').waitFor();
  await more.click();
  await page.getByText('Étudiants — 120 / 120').waitFor();
  assert.equal(await more.isHidden(), true);
});

test('the progress bar follows a first reading, and a late answer never fills another directory', async (t) => {
  let releaseStudents;
  const studentsLate = new Promise((resolve) => {
    releaseStudents = resolve;
  });
  const page = await openWith(t, async (query) => {
    if (query.get('dir') === '133') return answerOf([person(1, { name: 'Zoé PERSONNEL' })]);
    await studentsLate;
    return answerOf(
      Array.from({ length: 600 }, (_, index) => person(index)),
      { complete: false, total_pages: 150 },
    );
  });
  const select = page.getByLabel('Annuaire');
  await select.selectOption('133');
  await page.getByText('Personnels — 1 / 1').waitFor();
  const late = page.waitForResponse((response) => response.url().includes('dir=134'));
  releaseStudents();
  await (await late).finished();
  // A request made after the late answer came is read after the page has dealt with it.
  await page.evaluate(() => fetch('/api/annuaire/search?dir=133').then((answer) => answer.json()));
  assert.equal(await page.getByText('Prénom1 NOM').count(), 0);
  assert.equal(await page.getByText('Personnels — 1 / 1').count(), 1);

  await select.selectOption('134');
  await page.getByText('Chargement étudiants… 600 sur environ 3000').waitFor();
  assert.match(await page.locator('#annuaire-loader-bar').evaluate((bar) => bar.style.width), /^20(\.0)?%$/);
});

test('a failure shows its words until an answer comes back empty', async (t) => {
  let fails = true;
  const page = await openWith(t, () =>
    fails ? { status: 502, body: 'VELD est momentanément injoignable, réessaie dans un instant.' } : answerOf([]),
  );
  await page.getByText('VELD est momentanément injoignable, réessaie dans un instant.').waitFor();
  fails = false;
  await page.getByLabel('Annuaire').selectOption('133');
  await page.locator('#annuaire-empty').getByText('Aucun résultat', { exact: true }).waitFor({ state: 'attached' });
  assert.equal(await page.locator('.annuaire-empty-msg').textContent(), 'Aucun résultat');
});

test('a busy grid empties the page and says why', async (t) => {
  const page = await openWith(t, () =>
    answerOf([], { mode: 'busy', complete: false, notice: 'Ton compte VELD est déjà en train de lire l’annuaire.' }),
  );
  await page.locator('#annuaire-notice').getByText('déjà en train de lire').waitFor();
  assert.equal(await page.locator('.annuaire-card').count(), 0);
});
