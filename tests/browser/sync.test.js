import assert from 'node:assert/strict';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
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

// A header that the test browser adds to all its requests would make the bookmarklet's post one that asks leave
// first, which a student's browser never does; without it, the pages come from the one address of the front.
const asAStudentsBrowser = { extraHTTPHeaders: {} };
const openSyncPage = (t) => browser.open(t, host.student(), `${front.url}/sync`, asAStudentsBrowser);

/** What a click on the bookmark does: its address runs in the page that is open. */
const runBookmark = (page, link) => page.evaluate(decodeURIComponent(link.slice('javascript:'.length)));

/** The sync page of a fresh browser, its bookmark, and a tab of the same browser signed in to the portal. */
async function portalWithBookmark(t) {
  const syncPage = await openSyncPage(t);
  const link = await syncPage.locator('#bookmarklet').getAttribute('href');
  const portalPage = await syncPage.context().newPage();
  await signInToPortal(portalPage, 'demo');
  return { syncPage, portalPage, link };
}

const banner = (page, message) => page.getByText(`KOVA — ${message}`, { exact: true }).waitFor();

/** The host's children that read posted reports and run now; those that read the school's pages are left out. */
const reportReaders = () => host.childrenWith('--read-grade-report');

/** A token that the host gave another browser. */
async function knownToken() {
  const other = host.student();
  await other.get('/sync');
  return other.cookies.get('kova_sync');
}

const postPageFrom = async (student, grades_html) =>
  student.post('/api/sync/ingest', {
    body: JSON.stringify({ token: await knownToken(), grades_html }),
    headers: { 'content-type': 'text/plain' },
  });

// A report of many units, which the host takes a moment to read.
const longReport = `<html><body><table>${Array.from(
  { length: 10_000 },
  (_, index) =>
    `<tr><td class="a136c">Evaluation U${index} - Unité</td></tr>` +
    '<tr><td class="a145c">Examen<td>1<td class="a153c">2<td class="a157c">12</td></tr>',
).join('')}</table></body></html>`;

// The bookmarklet's posts reach the host through the front, from the front's own address.
const frontAddress = '127.0.0.1';

/** Whether an answer says that its address has as many posts under way as it may. */
const isAddressBusy = (answer) => answer.status === 429 && answer.text === 'too many posts at once';

/**
 * Fills the one reading place and the one waiting place that the front's address has: a long report whose reading
 * child is stopped, and another post behind it. Any further post from there is refused at once, until `release`.
 */
async function occupyFrontAddress() {
  const fromFront = () => host.student({ address: frontAddress });
  const body = JSON.stringify({ token: await knownToken(), grades_html: longReport });
  const postLongReport = () =>
    fromFront().post('/api/sync/ingest', { body, headers: { 'content-type': 'text/plain' } });
  const before = new Set(reportReaders());
  let stopped;
  let released = false;
  // A child that ends before it is seen leaves its place, and its poster posts again.
  const reading = (async () => {
    while (stopped === undefined) await postLongReport();
  })();
  while (stopped === undefined) {
    for (const pid of reportReaders().filter((child) => !before.has(child))) {
      try {
        process.kill(pid, 'SIGSTOP');
        stopped = pid;
        break;
      } catch {
        // It has ended meanwhile.
      }
    }
    await sleep(1);
  }
  const waiting = (async () => {
    while (!released) await postLongReport();
  })();
  while (!isAddressBusy(await postPageFrom(fromFront(), '<p>x'))) await sleep(50);
  return async function release() {
    released = true;
    try {
      process.kill(stopped, 'SIGCONT');
    } catch {
      // The host gave up on it meanwhile.
    }
    await Promise.all([reading, waiting]);
  };
}

test('the bookmarklet brings the grades from the portal to the sync page', async (t) => {
  const syncPage = await openSyncPage(t);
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

test('a busy KOVA is asked again after the wait that it gives, and the student hears when it stays busy', {
  timeout: 300_000,
}, async (t) => {
  const { syncPage, portalPage, link } = await portalWithBookmark(t);
  const release = await occupyFrontAddress();
  try {
    const busy = await postPageFrom(host.student({ address: frontAddress }), '<p>x');
    assert.ok(isAddressBusy(busy), `${busy.status} ${busy.text}`);
    const retrying = `serveur occupé — nouvel essai dans ${Math.min(Number(busy.headers['retry-after']), 10)} s…`;

    await runBookmark(portalPage, link);
    await banner(portalPage, retrying);
    await banner(
      portalPage,
      'serveur toujours occupé, tes notes n’ont pas été envoyées — réessaie dans quelques minutes',
    );
    assert.equal(await syncPage.locator('#table').isVisible(), false);

    await runBookmark(portalPage, link);
    await banner(portalPage, retrying);
  } finally {
    await release();
  }
  await banner(portalPage, 'notes envoyées ✓ retourne sur l’onglet KOVA');
  await syncPage.getByText('Dernière synchro reçue.').waitFor();
});

test('the student hears that KOVA could not read the page that the portal gave', async (t) => {
  const { syncPage, portalPage, link } = await portalWithBookmark(t);
  await runBookmark(portalPage, link);
  await banner(portalPage, 'notes envoyées ✓ retourne sur l’onglet KOVA');
  await syncPage.locator('#table').waitFor();

  await school.publish(`${portal}/OpDotNet/Reserved.ReportViewerWebControl.axd`, {
    body: `<html><body>${'<table><tr><td>'.repeat(20_000)}</body></html>`,
  });
  try {
    await runBookmark(portalPage, link);
    await banner(portalPage, 'ce relevé de notes n’a pas pu être lu — rien n’a été modifié');
  } finally {
    await school.reset();
  }
  await syncPage.getByRole('button', { name: 'Rafraîchir' }).click();
  await syncPage.getByText('Dernière synchro reçue.').waitFor();
  assert.equal(await syncPage.locator('#rows tr').count(), reportOf(accounts.demo).units.length);
});

test('a bookmark whose token KOVA never gave is told to be dragged again', async (t) => {
  const { portalPage, link } = await portalWithBookmark(t);
  const stranger = link.replace(/\?t=[-0-9a-f]{36}&/, '?t=00000000-0000-4000-8000-000000000000&');
  assert.notEqual(stranger, link);
  await runBookmark(portalPage, stranger);
  await banner(portalPage, 'ce favori n’est plus reconnu — rouvre la page Sync de KOVA et glisse le nouveau favori');
});

test('without a portal session the bookmarklet says so and sends nothing', async (t) => {
  const page = await openSyncPage(t);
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
