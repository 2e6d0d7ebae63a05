import assert from 'node:assert/strict';
import { test } from 'node:test';
import { sheetFacts } from '../../tools/school/sheets.js';
import { accounts, teachers } from '../../tools/school/world/people.js';
import { until, useKova } from '../support/kova.js';
import { Visitor } from '../support/visitor.js';

const { school, host } = await useKova();
const demo = await host.signIn('demo');

const members = [
  'total_hours',
  'total_events',
  'weeks_covered',
  'top_teachers',
  'teacher_photos',
  'ue_hours',
  'event_type_hours',
  'top_rooms',
  'busiest_day',
  'avg_weekly_hours',
  'longest_day',
  'longest_gap_minutes',
  'longest_gap_date',
  'earliest_start',
  'latest_end',
  'most_common_day',
  'friday_5pm_rate',
  'zero_course_streak_days',
  'missing_ue',
  'missing_teacher',
  'missing_room',
  'missing_type',
  'ue_from_sheet',
];

// Polling would hold the scan up: it gives way to the student's own requests.
const yearStored = () => host.logged('Eve-Det backfill for group 7');

test('from a cold start the first answer sets off the scan, and later ones hold the year', async () => {
  const first = await demo.get('/api/stats');
  assert.equal(first.status, 200);
  assert.deepEqual(Object.keys(first.json), members);
  await yearStored();

  const { json: stats } = await demo.get('/api/stats');
  assert.ok(stats.total_events > 100, `${stats.total_events} events`);
  assert.ok(stats.weeks_covered >= 4);
  assert.ok(first.json.total_events <= stats.total_events);
  assert.match(stats.earliest_start, /^\d\dh\d\d$/);
  assert.match(stats.longest_day[0], /^\d\d\/\d\d\/\d{4}$/);
  for (const [name, id] of Object.entries(stats.teacher_photos)) {
    assert.ok(
      teachers.some((teacher) => teacher.name.trim() === name && teacher.id === id),
      name,
    );
  }
});

test("the course units are those of the student's sheet, with their answers for course titles", async () => {
  await yearStored();
  const units = new Map(sheetFacts(accounts.demo).units.map(({ code, title }) => [code, title]));
  const before = (await demo.get('/api/stats')).json;
  assert.equal(before.ue_from_sheet, true);
  const coded = before.ue_hours.filter(([, , key]) => key !== '');
  assert.deepEqual(new Set(coded.map(([, , key]) => key)), new Set(units.keys()));
  for (const [label, , key] of coded) assert.equal(label, units.get(key), key);

  // The conference of each week names no course unit until the student answers for its title.
  const conference = before.ue_hours.find(([label, , key]) => key === '' && label.includes('mythes'));
  assert.ok(conference, JSON.stringify(before.ue_hours));
  const [title, hours] = conference;
  const [code] = units.keys();
  const paired = await demo.post('/api/emargement/ue-pairing', { json: { title, code } });
  assert.equal(paired.status, 200, paired.text);

  const after = (await demo.get('/api/stats')).json;
  const hoursOf = (stats, key) => stats.ue_hours.find((entry) => entry[2] === key)[1];
  assert.ok(Math.abs(hoursOf(after, code) - hoursOf(before, code) - hours) < 1e-9);
  assert.ok(!after.ue_hours.some(([label, , key]) => key === '' && label === title));
  assert.ok(Math.abs(before.missing_ue.hours - after.missing_ue.hours - hours) < 1e-9);
});

test('with the year stored and the portal session dead, an answer asks the school one detail at most', async () => {
  await yearStored();
  await demo.get('/api/stats');
  await school.fault({ action: 'lose-session' });
  // The backfill that the scan started ends with the session.
  await host.logged('backfill: VELD session gone mid-run, stopping');
  for (let call = 0; call < 3; call += 1) {
    await school.reset();
    assert.equal((await demo.get('/api/stats')).status, 200);
    const asked = await school.requests();
    assert.ok(asked.length <= 1 && asked.every(({ path }) => path.includes('Eve-Det')), JSON.stringify(asked));
  }
});

test('a phone gets the figures of its student once they are cached, and is told to come back before', async (t) => {
  const { host: shared } = await useKova({ school, shared: true }, t);
  const phone = await new Visitor(school).signInToPortal('demo2');
  const ask = (cookie) => shared.student().get('/api/mobile/stats', { headers: { 'x-veld-cookie': cookie } });

  const refusals = [
    [undefined, 400, 'missing X-Veld-Cookie'],
    ['', 400, 'missing X-Veld-Cookie'],
    ['é=1', 400, 'missing X-Veld-Cookie'],
    ['ASP.NET_SessionId=stranger', 401, 'invalid VELD session'],
  ];
  for (const [cookie, status, text] of refusals) {
    const answer = await ask(cookie);
    assert.deepEqual([answer.status, answer.text], [status, text], String(cookie));
  }

  const first = await ask(phone);
  assert.deepEqual([first.status, first.json], [202, { scanning: true }]);
  await shared.logged('Year scan for group 7');
  const answer = await until(async () => {
    const later = await ask(phone);
    return later.status === 200 && later.json;
  });
  assert.ok(answer.total_events > 100);
  assert.deepEqual(answer.teacher_photos, {});
  assert.equal((await shared.student().get('/api/stats')).status, 401);
});
