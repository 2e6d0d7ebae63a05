// The attendance sheets: finding the student's own, the weeks that it can cover, and the answers for course titles.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { sheetFacts } from '../../tools/school/sheets.js';
import { accounts } from '../../tools/school/world/people.js';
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
