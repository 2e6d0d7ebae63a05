import assert from 'node:assert/strict';
import { test } from 'node:test';
import { reportOf } from '../../tools/school/world/grades.js';
import { accounts } from '../../tools/school/world/people.js';
import { useBrowser } from '../support/browser.js';
import { own, useKova } from '../support/kova.js';
import { startTlsFront } from '../support/tls-front.js';

const { school, host } = await useKova({ shared: true });
const browser = await useBrowser(school);
// The bookmarklet's link is https, so that the portal's page may load its script.
const front = own(await startTlsFront(host));
const portal = 'https://veld.norvane.example';

/** Signs in to the portal as a student does, through the school's sign-on pages. */
async function signInToPortal(page, login) {
  await page.goto(`${portal}/`);
  await page.getByRole('link', { name: 'Connexion Norvane' }).click();
  await page.locator('#username').fill(login);
  await page.locator('#password').fill(login);
  await page.getByRole('button', { name: 'Se connecter' }).click();
  await page.getByRole('button', { name: 'Accepter' }).click();
  await page.getByText('Bienvenue').waitFor();
}

/** What a click on the bookmark does: its address runs in the page that is open. */
const runBookmark = (page, link) => page.evaluate(decodeURIComponent(link.slice('javascript:'.length)));

test('the bookmarklet brings the grades from the portal to the sync page', async (t) => {
  const syncPage = await browser.open(t, host.student(), `${front.url}/sync`);
  const link = await syncPage.locator('#bookmarklet').getAttribute('href');
  assert.ok(link.includes(`'${front.url}/static/sync-bookmarklet.js?t=`), link);

  const portalPage = await syncPage.context().newPage();
  await school.publish('https://elsewhere.outside.example/', {
    body: '<!DOCTYPE html><html><body>Ailleurs</body></html>',
  });
  await portalPage.goto('https://elsewhere.outside.example/');
  await runBookmark(portalPage, link);
  await portalPage.getByText("KOVA — ouvre d'abord VELD (veld.norvane.example) puis clique le favori").waitFor();

  await signInToPortal(portalPage, 'demo');
  await runBookmark(portalPage, link);
  await portalPage.getByText('KOVA — notes envoyées ✓ retourne sur l’onglet KOVA').waitFor();
  await runBookmark(portalPage, link);
  await portalPage.getByText('KOVA — notes envoyées ✓').waitFor();
  assert.equal(await portalPage.locator('#kova-toast').count(), 1);

  await syncPage.locator('#table').waitFor();
  await syncPage.getByText('Dernière synchro reçue.').waitFor();
  const codes = await syncPage.locator('#rows tr td:first-child').allTextContents();
  assert.deepEqual(
    codes.map((code) => code.split(' ')[0]),
    reportOf(accounts.demo).units.map(({ unit }) => unit.code),
  );
  assert.match(await syncPage.locator('#gpa').textContent(), /^\d\.\d\d GPA · \d+\.\d\d ECTS$/);
});

test('without a portal session the bookmarklet says so and sends nothing', async (t) => {
  const page = await browser.open(t, host.student(), `${front.url}/sync`);
  const link = await page.locator('#bookmarklet').getAttribute('href');
  await page.goto(`${portal}/OpDotNet/Noyau/OPErreur.aspx`);
  await school.reset();
  await runBookmark(page, link);
  await page.getByText('KOVA — session VELD introuvable — reconnecte-toi à VELD puis réessaie').waitFor();
  assert.deepEqual(
    (await school.requests()).map(({ path }) => path),
    ['/OpDotNet/Context/context.jsx'],
  );
});
