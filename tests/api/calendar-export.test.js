import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import ICAL from 'ical.js';
import { addDays, mondayOf, today } from '../../tools/school/world/dates.js';
import { weekOfStudent } from '../../tools/school/world/events.js';
import { accounts } from '../../tools/school/world/people.js';
import { until, useKova } from '../support/kova.js';

// The export names its zone without defining it, as calendar programs know it.
const paris = `BEGIN:VTIMEZONE
TZID:Europe/Paris
BEGIN:DAYLIGHT
DTSTART:19700329T020000
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU
END:DAYLIGHT
BEGIN:STANDARD
DTSTART:19701025T030000
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU
END:STANDARD
END:VTIMEZONE`;
ICAL.TimezoneService.register(ICAL.Component.fromString(paris));

const { school, redis, host } = await useKova({ shared: true, redis: true, env: { TZ: 'Europe/Paris' } });
const mondays = [0, 7, 14, 21].map((days) => addDays(mondayOf(today()), days));
const schoolEvents = mondays.flatMap((monday) => weekOfStudent(accounts.demo, monday));
const weekSeconds = 7 * 24 * 3600;

beforeEach(() => Promise.all([school.reset(), redis.command('FLUSHALL')]));

async function subscribe(login) {
  const student = await host.signIn(login);
  const { url } = await student.getJson('/api/ical/token');
  await school.reset();
  return { student, url, recordKey: `ical_token:${/([^/]+)\.ics$/.exec(url)[1]}` };
}

const download = (url) => host.student().get(url);

async function eventsAt(url) {
  const answer = await download(url);
  assert.equal(answer.status, 200, answer.text);
  const calendar = ICAL.Component.fromString(answer.text);
  return calendar.getAllSubcomponents('vevent').map((component) => new ICAL.Event(component));
}

const store = (key, value) => redis.command('SET', key, JSON.stringify(value));

/** An event as the cache holds it. */
function cached(id, date, fields) {
  const blanks = { subtitle: '', location: '', event_type: '', color: '', moodle_url: '' };
  return { ...blanks, id, date, title: `Cours ${id}`, start: '08:00:00', end: '09:15:00', ...fields };
}

/** Caches the first weeks of demo2, who has no feed. */
const cacheWeeks = (...weeks) =>
  Promise.all(weeks.map((week, index) => store(`events:user:7:43:${mondays[index]}`, week)));

test('a calendar program reads four weeks with the times and rooms of the feed', async () => {
  const { url } = await subscribe('demo');
  const stamp = (date, time) => `${date}T${time.replace(':', '')}00`;
  const expected = schoolEvents.map(({ id, date, start, end, room }) =>
    [`kova-${id}-${date}`, stamp(date, start), stamp(date, end), room?.label ?? ''].join(),
  );
  const read = (await eventsAt(url)).map(({ uid, startDate, endDate, location }) =>
    [uid.split('@')[0], startDate.toICALString(), endDate.toICALString(), location].join(),
  );
  assert.deepEqual(read.toSorted(), expected.toSorted());
});

test('cached weeks ask the school nothing, and keep their hour across a change of time', async () => {
  const { url } = await subscribe('demo2');
  const title = 'R&D; "TD", A\\B\nsuite';
  await cacheWeeks([cached('1', '20250328', { title })], [cached('2', '20250331', { end: '' })], [], []);
  await store('events:user:year:7:43', [cached('1', '20250328', { teachers: ['Martin, A.'] })]);
  await store('detail:v2:2:20250331', { location: '', description: '', teachers: ['Durand'] });

  const events = (await eventsAt(url)).map(({ summary, startDate, endDate, attendees }) => [
    summary,
    startDate.toJSDate().toISOString(),
    endDate.toJSDate().toISOString(),
    attendees.map((attendee) => attendee.getParameter('cn')),
  ]);
  assert.deepEqual(events, [
    [title, '2025-03-28T07:00:00.000Z', '2025-03-28T08:15:00.000Z', ['Martin, A.']],
    ['Cours 2', '2025-03-31T06:00:00.000Z', '2025-03-31T07:00:00.000Z', ['Durand']],
  ]);
  assert.deepEqual(await school.requests(), []);
});

test('a token lives while it is used, and until it is revoked', async () => {
  assert.equal((await download('/api/ical/token')).status, 401);
  const { student, url, recordKey } = await subscribe('demo2');
  assert.equal((await student.getJson('/api/ical/token')).url, url);

  await cacheWeeks([], [], [], []);
  for (const key of [recordKey, 'ical_user:43']) await redis.command('EXPIRE', key, 600);
  for (const address of [url, url.replace('.ics', ''), `${url}.ics`]) {
    const { status, headers } = await download(address);
    assert.deepEqual([status, headers['content-type']], [200, 'text/calendar; charset=utf-8']);
  }
  for (const key of [recordKey, 'ical_user:43']) assert.ok((await redis.command('TTL', key)) > weekSeconds - 600);

  await store(recordKey, { user_id: '43' });
  assert.equal((await download(url)).status, 500);

  assert.deepEqual((await student.post('/api/ical/revoke')).json, { revoked: true });
  assert.equal((await download(url)).status, 404);
  assert.notEqual((await student.getJson('/api/ical/token')).url, url);
});

test('a lapsed bridge is repaired once, for later downloads too', async () => {
  const { url } = await subscribe('demo2');
  await school.fault({ action: 'lapse-bridge' });
  assert.equal((await eventsAt(url)).length, schoolEvents.length);

  await school.reset();
  assert.equal((await eventsAt(url)).length, schoolEvents.length);
  assert.equal((await school.requests()).length, mondays.length);
});

test('a week that cannot be read comes from the scanned year, or else nothing is served', async () => {
  const { url } = await subscribe('demo2');
  await cacheWeeks([cached('1', mondays[0])], [], []);
  await school.fault({ action: 'status' });
  const { status, headers } = await download(url);
  assert.deepEqual([status, headers['retry-after']], [503, '900']);

  await store('events:user:year:7:43', [cached('stale', mondays[0]), cached('4', mondays[3])]);
  const summaries = (await eventsAt(url)).map(({ summary }) => summary);
  assert.deepEqual(summaries, ['Cours 1', 'Cours 4']);
});

test('a week that the year scan read cut short is served whole, or nothing is served', async () => {
  const { student, url } = await subscribe('demo2');
  const week = { path: 'Agenda.asp', body: `NumDat=${mondays[2]}` };
  await school.fault({ ...week, action: 'cut', times: 1 });
  await school.fault({ ...week, action: 'status', status: 500 });
  assert.equal((await student.get('/api/stats')).status, 200);
  // Asking the host would hold the scan back, as it gives way to the student's requests; the store is watched instead.
  await until(async () => (await redis.command('EXISTS', 'events:user:year:7:43')) === 1);
  assert.match(host.log, /Year scan for group 7: \d+ events/);

  const { status, headers } = await download(url);
  assert.deepEqual([status, headers['retry-after']], [503, '900']);
  await school.clearFaults();
  assert.equal((await eventsAt(url)).length, schoolEvents.length);

  // The scan goes on to read the year's details, one every half second for minutes: it ends with its portal session
  // here, or it would still be asking the school within the steps of the tests that follow.
  await school.fault({ path: 'Eve-Det', action: 'lose-session' });
  await host.logged('backfill: VELD session gone mid-run, stopping');
});

test('a lost session leaves the portal alone until the next sign-in', async () => {
  const { url } = await subscribe('demo2');
  await school.fault({ action: 'lose-session' });
  assert.equal((await download(url)).status, 503);

  await school.reset();
  assert.equal((await download(url)).status, 503);
  assert.deepEqual(await school.requests(), []);

  await host.signIn('demo2');
  assert.equal((await eventsAt(url)).length, schoolEvents.length);
});
