// Signed sheets: the preview of a week's pictures, and the sheets that carry them.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { addDays, mondayOf, today } from '../../tools/school/world/dates.js';
import { weekOfStudent } from '../../tools/school/world/events.js';
import { accounts } from '../../tools/school/world/people.js';
import { checkPdf, pdfText, zipEntry } from '../support/documents.js';
import { until, useKova } from '../support/kova.js';
import { loopingPulses, pulseCapture } from '../support/signatures.js';

const { school, host } = await useKova({
  env: { KOVA_SIGNATURE_USERS: '42', KOVA_SIGNATURE_KEY: 'cd'.repeat(32) },
});
// Before the student's feed is read, so that it does not bring them back: the school cancels every class of a week.
const emptyWeek = addDays(mondayOf(today()), 21);
for (const event of weekOfStudent(accounts.demo, emptyWeek)) await school.changeEvent(event.id, { cancelled: true });
const demo = await host.signIn('demo');
const demo2 = await host.signIn('demo2');

const note = 'Les signatures de la colonne « Signature étudiant » ont été apposées numériquement.';
const preview = (student, key) => student.get(`/api/emargement/${key}/signature`);

/** A week of the demo student with more slot rows than the preview draws. */
async function busyWeek() {
  await demo.get('/api/emargement/weeks');
  // Asking all the time would keep the year scan behind the student's own requests: its log line says when it is done.
  await until(() => /Year scan for group 7:/.test(host.log));
  return until(async () => {
    const { weeks } = await demo.getJson('/api/emargement/weeks');
    return weeks.find(({ slots }) => slots > 3);
  });
}

/** The pictures that a signed workbook carries, in slot order. */
async function workbookPictures(workbook) {
  const pictures = [];
  for (let n = 1; ; n++) {
    const picture = await zipEntry(workbook, `xl/media/signature${n}.png`);
    if (!picture) return pictures;
    pictures.push(picture);
  }
}

const pngOf = (image) => Buffer.from(image.src.replace(/^data:image\/png;base64,/, ''), 'base64');

test('only a student who may sign, with a capture, gets a preview or a signed sheet', async () => {
  const week = await busyWeek();
  for (const path of [`/api/emargement/x/signature`, `/api/emargement/${week.key}/signature`]) {
    const answer = await demo2.get(path);
    assert.deepEqual([answer.status, answer.text], [404, ''], path);
  }
  assert.equal((await demo2.getJson('/api/emargement/weeks')).signature, undefined);

  const pages = { signer: (await demo.get('/emargement')).text, other: (await demo2.get('/emargement')).text };
  assert.match(pages.signer, /Signature manuscrite ›/);
  assert.match(pages.signer, /em-sign-dl/);
  assert.doesNotMatch(pages.other, /Signature manuscrite|PDF signée|em-sign-dl/);

  const badKey = await preview(demo, '2026');
  assert.deepEqual([badKey.status, badKey.text], [400, 'semaine invalide']);
  await demo.delete('/api/signature');
  const noCapture = await preview(demo, week.key);
  assert.equal(noCapture.status, 409);
  assert.match(noCapture.text, /^Aucune signature enregistrée/);
  assert.equal((await demo.get(`/api/emargement/${week.key}.xlsx?signer=1`)).text, noCapture.text);
  const twice = await demo.get(`/api/emargement/${week.key}.xlsx?signer=1&signer=1`);
  assert.deepEqual([twice.status, twice.text], [400, 'Failed to deserialize query string: duplicate field `signer`']);
  const { signature } = await demo.getJson('/api/emargement/weeks');
  assert.deepEqual(signature, { stored: false, expired: false });
  assert.deepEqual(Object.keys(signature), ['expired', 'stored']);
});

test("the preview shows the first pictures of the week's signed sheet, byte for byte", async () => {
  const week = await busyWeek();
  const saved = await demo.post('/api/signature', { json: pulseCapture(loopingPulses(8, 0.15)) });
  assert.equal(saved.status, 200, saved.text);
  const { signature } = await demo.getJson('/api/emargement/weeks');
  assert.equal(signature.stored, true);
  assert.equal(signature.count, 1);
  assert.equal(signature.expires_at, saved.json.signatures[0].expires_at);

  const answer = await preview(demo, week.key);
  assert.equal(answer.status, 200, answer.text);
  assert.equal(answer.headers['cache-control'], 'no-store, must-revalidate');
  assert.deepEqual(Object.keys(answer.json), ['gestures', 'images', 'lines']);
  assert.equal(answer.json.gestures, 1);
  assert.equal(answer.json.images.length, 3);
  assert.deepEqual(Object.keys(answer.json.images[0]), ['height', 'src', 'width']);

  const signed = await demo.get(`/api/emargement/${week.key}.xlsx?signer=1`);
  assert.equal(signed.status, 200, signed.text);
  const pictures = await workbookPictures(signed.bytes);
  // The preview counts the rows of the very sheet it previews, not those of any other week.
  assert.equal(answer.json.lines, pictures.length);
  assert.deepEqual(answer.json.images.map(pngOf), pictures.slice(0, 3));
  assert.match((await zipEntry(signed.bytes, 'xl/worksheets/sheet1.xml')).toString(), new RegExp(note));

  // Any day names its week.
  const wednesday = String(Number(week.key) + 2);
  assert.deepEqual((await preview(demo, wednesday)).json, answer.json);

  const pdf = await demo.get(`/api/emargement/${week.key}.pdf?signer=1`);
  assert.equal(pdf.status, 200, pdf.text);
  assert.equal(pdf.headers['content-type'], 'application/pdf');
  await checkPdf(pdf.bytes);
  assert.match((await pdfText(pdf.bytes)).replace(/\s+/g, ' '), /apposées numériquement/);
});

test('a week without a slot is refused, for the preview as for the sheet', async () => {
  await demo.post('/api/signature', { json: pulseCapture(loopingPulses(8, 0.15)) });
  const empty = emptyWeek;
  for (const path of [`/api/emargement/${empty}/signature`, `/api/emargement/${empty}.xlsx?signer=1`]) {
    const answer = await demo.get(path);
    assert.deepEqual([answer.status, answer.text], [409, 'Aucun créneau à signer cette semaine.'], path);
  }
  assert.equal((await demo.get(`/api/emargement/${empty}.xlsx`)).status, 200);
});
