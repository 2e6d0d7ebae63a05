import assert from 'node:assert/strict';
import { test } from 'node:test';
import { narrow, useBrowser } from '../support/browser.js';
import { useKova } from '../support/kova.js';

const { school, host } = await useKova({ shared: true });
const browser = await useBrowser(school);
const demo = await host.signIn('demo');

const textOf = (page, selector) => page.locator(selector).first().textContent();

/** A unit as the server answers it. */
function unit(code, ects, average, letter, points, more = {}) {
  return {
    ue_code: code,
    is_rattrapage: false,
    evaluations: average === null ? [] : [{ subject: 'Examen', coefficient: 1, grade: average }],
    weighted_average: average,
    letter_grade: letter,
    gpa_coeff: points,
    std_letter_grade: letter,
    std_gpa_coeff: points,
    ects,
    ...more,
  };
}

async function openWith(t, answer, options) {
  const page = await browser.open(t, demo, null, options);
  await page.route('/api/grades', (route) =>
    typeof answer === 'number' ? route.fulfill({ status: answer, body: '' }) : route.fulfill({ json: answer }),
  );
  await page.goto('/grades');
  return page;
}

/** The server's own reading of one graded unit beside another, through the bookmarklet's route. */
async function serverReport(marks) {
  const browserOfSync = host.student();
  await browserOfSync.get('/sync');
  const token = browserOfSync.cookies.get('kova_sync');
  const rows = marks
    .map(
      ([code, mark]) => `<tr><td class="a136c">Evaluation ${code}</td></tr>
<tr><td class="a145c">Examen<td>1<td class="a153c">1<td class="a157c">${mark}</td></tr>`,
    )
    .join('');
  const body = JSON.stringify({ token, grades_html: `<table>${rows}</table>` });
  const posted = await host.student().post('/api/sync/ingest', { body, headers: { 'content-type': 'text/plain' } });
  assert.equal(posted.status, 204);
  return browserOfSync.getJson('/api/sync/grades');
}

test('a student reads the report, by year, with both scales', async (t) => {
  const report = await demo.getJson('/api/grades');
  const page = await browser.open(t, demo, '/grades');
  await page.locator('#content').waitFor();

  assert.equal(await textOf(page, '#summary-card .gpa-value'), `${report.gpa.toFixed(2)} / 4.0`);
  const validated = report.ues
    .filter(({ letter_grade: letter }) => ['A', 'B', 'C', 'D', 'E'].includes(letter))
    .reduce((sum, { ects }) => sum + ects, 0);
  assert.equal(
    await textOf(page, '.ects-line strong'),
    `${validated.toFixed(0)} / ${report.total_ects.toFixed(0)} ECTS validés`,
  );
  assert.equal(await page.locator('.ue-row').count(), report.ues.length);
  assert.equal(
    await page.locator('.eval-row').count(),
    report.ues.reduce((sum, { evaluations }) => sum + evaluations.length, 0),
  );
  assert.equal(await textOf(page, '.other-school-section .gpa-value'), `${report.std_gpa.toFixed(2)} / 4.0`);
  assert.equal(await page.locator('.rattrapage-tag').count(), report.ues.filter((u) => u.is_rattrapage).length);

  await page.getByText('Comment sont calculés les GPA ?').click();
  await page.getByRole('cell', { name: 'Barème Standard' }).or(page.getByText('Barème Standard')).first().waitFor();
});

test('a mark tried out gets the letter that the server would give it', async (t) => {
  const graded = unit('INF110', 6, 18, 'A', 4.0);
  const page = await openWith(t, {
    ues: [graded, unit('ELP110', 6, null, '—', 0)],
    gpa: 4,
    std_gpa: 4,
    total_ects: 12,
  });
  await page.getByText('Simuler mes notes').click();
  const input = page.getByRole('textbox', { name: 'Note simulée pour ELP110' });

  for (const mark of ['4.99', '5', '9.999999999999998', '10', '12,5', '13.99', '14', '17', '25']) {
    // Typed as a student types, the decimal comma included.
    await input.fill('');
    await input.pressSequentially(mark);
    const server = await serverReport([
      ['INF110', '18'],
      ['ELP110', mark],
    ]);
    const share = Math.min(
      100,
      (server.ues.filter(({ gpa_coeff: points, letter_grade: letter }) => points > 0 || letter === 'E').length *
        6 *
        100) /
        180,
    );
    const [gpa, diploma] = await page.locator('.sim-readout strong').allTextContents();
    assert.deepEqual([gpa, diploma], [server.gpa.toFixed(2), `${share.toFixed(0)}%`], mark);
  }
});

test('a failed unit can be passed at the re-sit in the simulator, and the simulation reset', async (t) => {
  const failed = unit('MTS110', 6, 3, 'F', 0);
  const page = await openWith(t, {
    ues: [unit('INF110', 6, 12, 'C', 3.5), failed],
    gpa: 1.75,
    std_gpa: 1.5,
    total_ects: 12,
  });
  assert.equal(await textOf(page, '.ects-failed'), '6 ECTS en échec');
  assert.equal(await textOf(page, '.other-school-section .delta-down'), '−0.25');
  await page.getByText('Simuler mes notes').click();
  await page.getByLabel('validé au rattrapage').check();
  assert.deepEqual(await page.locator('.sim-readout strong').allTextContents(), ['3.00', '7%']);
  assert.equal(await textOf(page, '.sim-readout .sim-up'), '+1.25');
  await page.getByRole('button', { name: 'Réinitialiser' }).click();
  assert.deepEqual(await page.locator('.sim-readout strong').allTextContents(), ['1.75', '3%']);
  assert.equal(await page.getByLabel('validé au rattrapage').isChecked(), false);
});

test('an empty report, a failure and a lost session each say so', async (t) => {
  const empty = await openWith(t, { ues: [], gpa: 0, std_gpa: 0, total_ects: 0 }, { viewport: narrow });
  await empty.getByText('Aucune note disponible.').waitFor();
  assert.equal(await empty.locator('#content').isHidden(), true);

  const failing = await openWith(t, 502);
  await failing.getByText('Erreur lors du chargement').waitFor();

  const lost = await openWith(t, 401);
  await lost.waitForURL((url) => url.pathname === '/planning' || url.pathname === '/');
});
