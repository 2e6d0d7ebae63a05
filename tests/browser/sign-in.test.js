import assert from 'node:assert/strict';
import { test } from 'node:test';
import { useBrowser } from '../support/browser.js';
import { useKova } from '../support/kova.js';

const { school, host } = await useKova({ shared: true });
const browser = await useBrowser(school);

async function submit(page, password) {
  await page.fill('#username', 'demo');
  await page.fill('#password', password);
  await page.click('#submit-btn');
}

async function openForm(t, options) {
  const page = await browser.open(t, host.student(), '/', options);
  await page.click('#btn-sso');
  return page;
}

/** Answers the page's next request with a stream of exactly these chunks, which no server can be made to do. */
function streamNext(page, chunks) {
  return page.evaluate((chunks) => {
    const body = new ReadableStream({
      start(stream) {
        for (const chunk of chunks) stream.enqueue(Uint8Array.from(chunk));
        stream.close();
      },
    });
    window.fetch = async () => new Response(body);
  }, chunks);
}

test('a student signs in step by step, lands on the timetable and signs out', async (t) => {
  t.after(() => school.reset());
  const page = await openForm(t);
  await school.fault({ path: 'context.jsx', action: 'hang' });
  await submit(page, 'demo');

  await page.getByText('Chargement du profil...').waitFor();
  assert.equal(await page.locator('#progress-bar').evaluate((bar) => bar.style.width), '40%');
  assert.equal(await page.inputValue('#password'), '');
  await school.clearFaults();

  await page.waitForURL('/planning');
  await page.getByRole('link', { name: 'Déconnexion' }).click();
  await page.waitForURL('/');
  await page.goto('/planning');
  assert.ok(await page.isVisible('#btn-sso'));
});

test('a wrong password brings the form back, and the right one then works', async (t) => {
  const page = await openForm(t);
  await submit(page, 'wrong');
  assert.match(await page.textContent('.error'), /^Identifiants incorrects/);
  assert.ok(await page.isHidden('#loading-state'));
  assert.equal(await page.inputValue('#password'), '');

  await submit(page, 'demo');
  await page.waitForURL('/planning');
});

test('every way in which the request can fail ends in a message', async (t) => {
  const page = await openForm(t, { serviceWorkers: 'block' });
  const failures = [
    [(route) => route.fulfill({ status: 400, body: '<b>Invalid</b>' }), '<b>Invalid</b>'],
    [(route) => route.fulfill({ status: 429 }), 'Erreur 429'],
    [(route) => route.abort(), 'Connexion interrompue.'],
    [(route) => route.fulfill({ body: 'data: 1:Authentification CAS...\n\n' }), 'Connexion interrompue.'],
  ];
  for (const [answer, message] of failures) {
    await page.route('/auth/login-stream', answer, { times: 1 });
    await submit(page, 'demo');
    assert.equal(await page.textContent('.error'), message);
    assert.ok(await page.isVisible('#login-form'));
  }
});

test('events are read whole wherever the network cuts them', async (t) => {
  const page = await openForm(t, { serviceWorkers: 'block' });
  const bytes = [...Buffer.from('data: 1:Un\n\ndata: 3:Étape : trois\n\ndata: :x\n\ndata: error:Raté\n\n')];
  const insideAccent = bytes.indexOf(0xc3) + 1;
  await streamNext(page, [bytes.slice(0, insideAccent), bytes.slice(insideAccent, -1), bytes.slice(-1)]);
  await submit(page, 'demo');

  assert.equal(await page.textContent('.error'), 'Raté');
  assert.equal(await page.textContent('#progress-label'), 'Étape : trois');
});
