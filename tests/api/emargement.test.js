// The attendance sheets: finding the student's own, the weeks that it can cover, and the answers for course titles.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { beforeEach, test } from 'node:test';
import { sheetFacts } from '../../tools/school/sheets.js';
import { accounts } from '../../tools/school/world/people.js';
import { checkPdf, convertWithLibreOffice, pdfText } from '../support/documents.js';
import { heavyPdfs, wideRowsPdf } from '../support/heavy-pdfs.js';
import { startHost } from '../support/host.js';
import { until, useKova } from '../support/kova.js';

const { school, host } = await useKova();
const demo = await host.signIn('demo');
const demo2 = await host.signIn('demo2');

beforeEach(() => school.reset());

const weeksOf = (student) => student.getJson('/api/emargement/weeks');
const pair = (student, answer) => student.post('/api/emargement/ue-pairing', { json: answer });

test("the student's own sheet is found, read and kept, with its course units", async () => {
  const { sheet } = await weeksOf(demo);
  const facts = sheetFacts(accounts.demo);
  assert.equal(sheet.status, 'ready');
  assert.deepEqual(
    { ...sheet.header, contract: undefined, ue: undefined },
    {
      last_name: facts.lastName,
      first_name: facts.firstName,
      formation: facts.formation,
      taf: facts.taf,
      campus: facts.campus,
      contract: undefined,
      ue: undefined,
    },
  );
  assert.match(sheet.header.contract, /^IMPORTANT/);
  assert.deepEqual(
    sheet.ue,
    facts.units.map(({ code, title }) => ({ label: title, code })),
  );
  assert.equal(sheet.campus, 'KERLO');

  await school.reset();
  await weeksOf(demo);
  assert.deepEqual(await school.requests({ path: 'pluginfile' }), [], 'the lookup is kept');
});

test("a namesake's sheet is never taken for the student's own", async () => {
  const { sheet, composed } = await weeksOf(demo2);
  assert.deepEqual(sheet, { status: 'not_published', searched_name: "D'ARVOR", folders: ['Feuilles KERLO FISE A2'] });
  assert.equal(composed.status, 'no_profile');
});

/** The paths of the objects in `value` whose keys are not in ascending order. */
function unsortedObjects(value, path = '$') {
  if (Array.isArray(value)) return value.flatMap((element, index) => unsortedObjects(element, `${path}[${index}]`));
  if (value === null || typeof value !== 'object') return [];
  const keys = Object.keys(value);
  const own = keys.join() === keys.toSorted().join() ? [] : [path];
  return [...own, ...keys.flatMap((key) => unsortedObjects(value[key], `${path}.${key}`))];
}

test('the weeks answer writes its keys in ascending order, in the sheet and the composed header too', async () => {
  const [own, without] = [await weeksOf(demo), await weeksOf(demo2)];
  assert.equal(own.sheet.status, 'ready');
  assert.ok(without.composed, 'a student without a sheet is told about the composed header');
  assert.deepEqual([...unsortedObjects(own), ...unsortedObjects(without)], []);
});

test('a sheet posted in another format than PDF is unreadable, and is not downloaded', async () => {
  const admin = await host.signIn('admin');
  const { sheet } = await weeksOf(admin);
  assert.deepEqual(sheet, {
    status: 'unreadable',
    filename: 'KERJEAN_Margaux_feuille_emargement_FISE_A2.docx',
    campus: 'KERLO',
    reason: 'not_pdf',
  });
  assert.deepEqual(await school.requests({ path: 'pluginfile' }), []);
  await host.logged(
    'emargement: sheet unreadable file="KERJEAN_Margaux_feuille_emargement_FISE_A2.docx" reason="NotPdf"',
  );
});

test('the weeks come from the year that the scan stores, the current one first', async () => {
  // Both students' scans have started by now. Asking all the time would keep them behind the students' own requests,
  // so this waits for their log lines.
  await weeksOf(demo);
  await until(() => host.log.match(/Year scan for group 7:/g)?.length >= 2);
  const { weeks, scanning } = await until(async () => {
    const answer = await weeksOf(demo);
    return answer.weeks.length > 0 && answer;
  });
  assert.equal(scanning, false);
  for (const week of weeks) {
    assert.match(week.key, /^\d{8}$/);
    assert.match(week.total, /^\d+:\d\d$/);
    assert.ok(week.slots > 0);
  }
  const upcoming = weeks.filter(({ key }) => key >= weeks[0].key).map(({ key }) => key);
  assert.deepEqual(upcoming, upcoming.toSorted());
});

test('an answer for a course title is checked against the sheet, then kept', async () => {
  assert.equal((await pair(demo, { title: ' -- ', code: 'INF110' })).status, 400);
  assert.equal((await pair(demo, { code: 'INF110' })).text, 'réponse illisible');
  const offSheet = await pair(demo, { title: 'Soutien', code: 'XYZ999' });
  assert.deepEqual([offSheet.status, offSheet.text], [422, "ce code n'est pas sur ta fiche"]);
  assert.equal((await pair(demo, { title: 'Soutien', code: 'a b', typed: true })).status, 422);

  const kept = await pair(demo, { title: 'Soutien', code: 'inf110' });
  assert.equal(kept.status, 200, kept.text);
  assert.ok(Array.isArray(kept.json.ue_gaps));
  assert.equal((await pair(demo, { title: 'Soutien', code: 'CUSTOM-1', typed: true })).status, 200);
  assert.equal((await pair(demo, { title: 'Soutien' })).status, 200);
});

/**
 * A week of the demo student that has courses, once the year scan has stored them. Every request of the student holds
 * the scan back for a moment, so the log is what is watched.
 */
async function busyWeek() {
  await weeksOf(demo);
  await until(() => /Year scan for group 7:/.test(host.log));
  const { weeks } = await until(async () => {
    const answer = await weeksOf(demo);
    return answer.weeks.length > 0 && answer;
  });
  return weeks.find(({ slots }) => slots > 0);
}

test('a week downloads as a workbook that LibreOffice reads, under the name of its student', async () => {
  const week = await busyWeek();
  for (const key of [week.key, `${week.key}.xlsx`]) {
    const answer = await demo.get(`/api/emargement/${key}`);
    assert.equal(answer.status, 200, answer.text);
    assert.equal(answer.headers['content-type'], 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet');
    assert.equal(
      answer.headers['content-disposition'],
      `attachment; filename="LE_GU_RIN_emargement_S${String(week.week).padStart(2, '0')}.xlsx"`,
    );
  }
  const workbook = (await demo.get(`/api/emargement/${week.key}.xlsx`)).bytes;
  const csv = (
    await convertWithLibreOffice('sheet.xlsx', workbook, 'csv:Text - txt - csv (StarCalc):44,34,76')
  ).toString();
  assert.match(csv, /NOM,LE GUÉRIN/);
  assert.match(csv, new RegExp(`Semaine du ,${week.monday},au,${week.friday},N° de semaine,${week.week}`));
  assert.match(csv, /INF110/);
});

test('a week downloads as a stamped PDF that other programs read', async () => {
  const week = await busyWeek();
  const answer = await demo.get(`/api/emargement/${week.key}.pdf`);
  assert.equal(answer.status, 200, answer.text);
  assert.equal(answer.headers['content-type'], 'application/pdf');
  await checkPdf(answer.bytes);
  const text = await pdfText(answer.bytes);
  assert.match(text, /LE GUÉRIN/);
  assert.match(text, /Signature étudiant/);
  assert.match(answer.bytes.toString('latin1'), /\/KovaHead/);
});

test('refused keys and a missing engine are answered in words', async () => {
  for (const key of ['2025031', '20250230', '20250310.PDF', '20250310.docx']) {
    const answer = await demo.get(`/api/emargement/${key}`);
    assert.deepEqual([answer.status, answer.text], [400, 'semaine invalide'], key);
  }
  const { key } = await busyWeek();
  const engine = `${school.environment.SHEET_ENGINE_URL}/forms/libreoffice/convert`;
  await school.publish(engine, { method: 'POST', headers: { 'content-type': 'text/html' }, body: '<h1>Erreur</h1>' });
  assert.equal((await demo.get(`/api/emargement/${key}.pdf`)).status, 503, 'an HTML page is no PDF');
  await school.reset();

  const alone = await startHost({ school, env: { SHEET_ENGINE_URL: undefined } });
  try {
    const student = await alone.signIn('demo');
    const refused = await student.get(`/api/emargement/${key}.pdf`);
    assert.equal(refused.status, 503);
    assert.match(refused.text, /Le classeur, lui, reste téléchargeable/);
    assert.equal((await student.get(`/api/emargement/${key}.xlsx`)).status, 200);
  } finally {
    await alone.stop();
  }

  const slashed = await startHost({ school, env: { SHEET_ENGINE_URL: `${school.environment.SHEET_ENGINE_URL}//` } });
  try {
    const answer = await (await slashed.signIn('demo')).get(`/api/emargement/${key}.pdf`);
    assert.equal(answer.status, 200, 'trailing slashes of the engine address make no difference');
  } finally {
    await slashed.stop();
  }
});

// A reader decodes such streams whole, as it opens the document or writes it back. How long each answer takes is
// left to the test's own timeout, which leaves room for a busy machine: where the host holds, a few seconds in all.
test("an engine's PDF that inflates to gigabytes or asks for them at once costs the host little, and is refused unless kept as it came", {
  timeout: 120_000,
}, async (t) => {
  const { key } = await busyWeek();
  assert.equal(
    (await demo.get(`/api/emargement/${key}.pdf`)).status,
    200,
    'a real sheet first, for the peak to settle',
  );
  const engine = `${school.environment.SHEET_ENGINE_URL}/forms/libreoffice/convert`;
  const peak = () => Number(/^VmHWM:\s*(\d+) kB$/m.exec(readFileSync(`/proc/${host.pid}/status`, 'utf8'))[1]) * 1024;
  // Brings the peak down to what the host holds now, so that each answer is measured from there.
  const resetPeak = () => writeFileSync(`/proc/${host.pid}/clear_refs`, '5');
  const tooHeavy = () => host.log.split('le moteur a rendu un PDF trop lourd').length - 1;
  const timeouts = () => host.log.split('tamponnage arrêté reason="timed_out"').length - 1;

  const outcomes = {};
  // Two rows of 381 MiB, which the child's memory limit refuses at once.
  const kinds = { ...(await heavyPdfs(1200 << 20)), 'wide predictor rows': await wideRowsPdf(400_000_000) };
  for (const [kind, { document, data }] of Object.entries(kinds)) {
    assert.ok(document.length < 4096, `${kind}: ${document.length} bytes`);
    await school.publish(engine, { method: 'POST', headers: { 'content-type': 'application/pdf' }, body: document });
    resetPeak();
    const [before, logged, timedOut, started] = [peak(), tooHeavy(), timeouts(), performance.now()];
    const answer = await demo.get(`/api/emargement/${key}.pdf`);
    const grown = (peak() - before) / (1 << 20);
    t.diagnostic(
      `${kind}: ${answer.status} in ${(performance.now() - started).toFixed(0)} ms, ${grown.toFixed(0)} MiB`,
    );
    outcomes[kind] = {
      status: answer.status,
      tooHeavy:
        answer.status === 503 &&
        /La conversion en PDF n'est pas disponible/.test(answer.text) &&
        (await until(() => tooHeavy() > logged)),
      stampedWithTheStreamAsItCame:
        answer.status === 200 && answer.bytes.includes(data) && answer.bytes.includes('/KovaHead'),
      grown: grown < 128 ? 'under 128 MiB' : `${grown.toFixed(0)} MiB`,
    };
    // Inflating up to the child's memory limit takes seconds, which its clock may beat on a slow machine: the document
    // that asks for its memory at once is the one that tells whether that limit is there. A timeout is logged before
    // the refusal, whose line has come by now.
    if (kind === 'wide predictor rows') outcomes[kind].stoppedByTheClock = timeouts() > timedOut;
  }
  const refused = { status: 503, tooHeavy: true, stampedWithTheStreamAsItCame: false, grown: 'under 128 MiB' };
  assert.deepEqual(outcomes, {
    'object stream': refused,
    'cross-reference stream': refused,
    'filter array': { status: 200, tooHeavy: false, stampedWithTheStreamAsItCame: true, grown: 'under 128 MiB' },
    'wide predictor rows': { ...refused, stoppedByTheClock: false },
  });
});

test('a damaged or oversized sheet is unreadable, and costs the server nothing', async () => {
  const name = encodeURIComponent('LE-GUÉRIN_Camille_feuille_emargement_FISE_A2.pdf');
  const fileUrl = `https://moodle.norvane.example/webservice/pluginfile.php/48210/mod_folder/content/0/${name}`;
  const cases = [
    ['no_text', '%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n'],
    ['download', Buffer.alloc(8 * 1024 * 1024 + 1, 'x')],
  ];
  for (const [reason, body] of cases) {
    await school.publish(fileUrl, { headers: { 'content-type': 'application/pdf' }, body });
    const fresh = await startHost({ school });
    try {
      const { sheet } = await weeksOf(await fresh.signIn('demo'));
      assert.equal(sheet.status, 'unreadable');
      assert.equal(sheet.reason, reason);
    } finally {
      await fresh.stop();
    }
  }
});

test('a classmate without a sheet gets one composed from their record, with the course units of the class', async () => {
  assert.equal((await weeksOf(demo)).sheet.status, 'ready', "the class's units come from demo's sheet");
  // Asking all the time would hold the background read of the record behind the student's own requests.
  assert.equal((await demo2.get('/api/profile')).status, 202);
  await host.logged("profil : onglet d'export iCal lu");
  await until(async () => (await demo2.get('/api/profile')).status === 200);
  const { composed } = await weeksOf(demo2);
  assert.deepEqual(composed, {
    status: 'ready',
    campus: 'KERLO',
    taf: 'RÉSEAUX',
    formation: 'FISE A2',
    ue_shared: true,
    ue_empty: false,
  });

  const week = await busyWeek();
  // A course title that the sheet leaves open, once answered by demo, is answered for the whole class. Withdrawing an
  // answer that demo2 never gave shows what the class holds.
  const open = (await weeksOf(demo)).ue_gaps.find(({ answered, shared }) => !answered && shared === '');
  assert.ok(open, 'a title of the timetable that no course unit of the sheet names');
  const { code } = sheetFacts(accounts.demo).units[0];
  assert.equal((await pair(demo, { title: open.title, code })).status, 200);
  const seen = await pair(demo2, { title: open.title });
  assert.equal(seen.status, 200, seen.text);
  const answered = seen.json.ue_gaps.find(({ key }) => key === open.key);
  assert.deepEqual([answered.shared, answered.voters, answered.mine], [code, 1, false]);
  assert.equal((await pair(demo, { title: open.title })).status, 200);

  const workbook = await demo2.get(`/api/emargement/${week.key}.xlsx`);
  assert.equal(workbook.status, 200, workbook.text);
  assert.match(workbook.headers['content-disposition'], /_entete-reconstitue\.xlsx"$/);
  const csv = (
    await convertWithLibreOffice('sheet.xlsx', workbook.bytes, 'csv:Text - txt - csv (StarCalc):44,34,76')
  ).toString();
  for (const printed of ["NOM,D'ARVOR", 'Noé', 'FISE A2', 'RÉSEAUX', 'KERLO'])
    assert.ok(csv.includes(printed), printed);
  for (const { code } of sheetFacts(accounts.demo).units) assert.ok(csv.includes(code), code);

  const pdf = await demo2.get(`/api/emargement/${week.key}.pdf`);
  assert.equal(pdf.status, 200, pdf.text);
  assert.match(pdf.headers['content-disposition'], /_entete-reconstitue\.pdf"$/);
  await checkPdf(pdf.bytes);
  assert.match(await pdfText(pdf.bytes), /D'ARVOR[\s\S]*RÉSEAUX/);
});
