import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { addDays, mondayOf, today } from '../../tools/school/world/dates.js';
import { weekOfStudent } from '../../tools/school/world/events.js';
import { accounts } from '../../tools/school/world/people.js';
import { until, useKova } from '../support/kova.js';
import { mostInFlight } from '../support/school.js';

const unreachable = 'VELD est momentanément injoignable, réessaie dans un instant.';
const weekPageUrl = 'https://veld.norvane.example/Eplug/Agenda/Agenda.asp';
const thisMonday = mondayOf(today());

const { school, host } = await useKova();
const demo = await host.signIn('demo');
const demo2 = await host.signIn('demo2');

let weeksUsed = 0;
/** A Monday whose week and details nobody has asked for, beyond what any feed covers. */
const unseenMonday = () => addDays(thisMonday, 7 * (60 + ++weeksUsed));

const weekPath = (date) => `/api/planning/events?date=${date}`;
const query = ({ id, date }) => `?id=${id}&date=${date}`;
const keyOf = ({ id, date }) => `detail:v2:${id}:${date}`;
const ownEvents = (monday) => weekOfStudent(accounts.demo, monday);
const othersEvents = (monday) => weekOfStudent(accounts.admin, monday);
const batch = (student, events) =>
  student.post('/api/events/batch', { json: events.map(({ id, date }) => ({ id, date })) });
const detailReads = () => school.requests({ path: 'Eve-Det' });
const byId = (a, b) => a.id.localeCompare(b.id);

// The first week sets off the index of course sheets, which waits until the student leaves the server alone.
await demo.get(weekPath(addDays(thisMonday, -7)));
await host.logged('Built FPC fiche index');

beforeEach(() => school.reset());

function assertIsWeek(events, monday) {
  const expected = ownEvents(monday).map((event) => ({
    id: event.id,
    title: event.title,
    subtitle: event.subtitle,
    date: event.date,
    start: `${event.start}:00`,
    end: `${event.end}:00`,
    location: event.room?.label ?? '',
    teachers: event.teachers.map(({ name }) => name),
    event_type: event.type,
    color: event.color,
    learners: [],
  }));
  const shown = events.map(({ moodle_url: _link, ue_code: _code, ...event }) => event);
  assert.deepEqual(shown.toSorted(byId), expected.toSorted(byId));
}

for (const [who, student] of Object.entries({ 'with a feed': demo, 'without a feed': demo2 })) {
  test(`a student ${who} gets the whole week, then gets it again without asking the school`, async () => {
    const fresh = await student.get(weekPath(thisMonday));
    assert.equal(fresh.headers['x-kova-cache'], 'miss');
    assert.match(fresh.text, /^\{"cached":false,"events":\[\{"color":/);
    assertIsWeek(fresh.json.events, thisMonday);
    const algorithms = fresh.json.events.find(({ title }) => title.startsWith('INF110'));
    assert.equal(algorithms.ue_code, 'INF110');
    assert.match(algorithms.moodle_url, /^https:\/\/moodle\.norvane\.example\/course\/view\.php\?id=\d+$/);

    await school.reset();
    const cached = await student.get(`/api/planning/events?start=${thisMonday}`);
    assert.equal(cached.headers['x-kova-cache'], 'hit');
    assert.deepEqual(cached.json, { cached: true, events: fresh.json.events });
    assert.deepEqual(await school.requests(), []);
  });
}

test('without a day the portal chooses the week', async () => {
  assertIsWeek((await demo2.getJson('/api/planning/events')).events, thisMonday);
  const [{ body }] = await school.requests({ path: 'Agenda.asp' });
  assert.doesNotMatch(body, /NumDat/);
});

test('five reads on a lapsed bridge make one repair', async () => {
  await school.fault({ action: 'lapse-bridge' });
  await school.fault({ path: 'aspxtoasp.aspx', action: 'hang' });
  const mondays = Array.from({ length: 5 }, unseenMonday);
  const weeks = mondays.map((monday) => demo2.getJson(weekPath(monday)));
  await until(async () => (await school.requests({ path: 'Agenda.asp' })).length === 5);
  await school.clearFaults();

  for (const [index, week] of weeks.entries()) assertIsWeek((await week).events, mondays[index]);
  assert.equal((await school.requests({ path: 'aspxtoasp.aspx' })).length, 1);
});

test('a week and a batch read three details at a time', async () => {
  const batched = othersEvents(unseenMonday());
  const cases = [
    { send: () => demo2.get(weekPath(unseenMonday())), alone: 0 },
    { send: () => batch(demo2, batched), alone: 1 },
  ];
  for (const { send, alone } of cases) {
    await school.reset();
    const held = alone ? batched.slice(alone).map(({ id }) => `NumEve=${id}`) : ['Eve-Det'];
    for (const path of held) await school.fault({ path, action: 'hang' });
    const answer = send();
    await until(async () => (await detailReads()).length >= alone + 3);
    await school.clearFaults();

    assert.equal((await answer).status, 200);
    assert.equal((await detailReads()).length, 29);
    assert.equal(mostInFlight(await detailReads()), 3);
  }
});

test('a portal that fails is never taken for an empty week', async () => {
  const monday = unseenMonday();
  const page = (body) => () => school.publish(weekPageUrl, { body });
  const fault = (action) => () => school.fault({ path: 'Agenda.asp', action });
  const failures = {
    'an error status': fault('status'),
    'a dropped connection': fault('drop'),
    'a body that stops': fault('truncate'),
    'a page cut before its first event': page(`<html><table>${'<tr><td>'.repeat(2000)}`),
    'a page nested without end': page(`${'<table><tr><td>'.repeat(600_000)}</html>`),
    'nine megabytes that are no text': page(Buffer.alloc(9 << 20, 0xff)),
  };
  for (const [name, arrange] of Object.entries(failures)) {
    await arrange();
    const answer = await demo2.get(weekPath(monday));
    assert.deepEqual([answer.status, answer.text, answer.headers['x-kova-cache']], [502, unreachable, undefined], name);
    await school.reset();
  }
  assertIsWeek((await demo2.getJson(weekPath(monday))).events, monday);
});

test('a portal session that is lost for good signs the student out', async () => {
  const [event] = othersEvents(unseenMonday());
  const reads = [
    (student) => student.get(weekPath(event.date)),
    (student) => student.get(`/api/event/detail${query(event)}`),
    (student) => batch(student, [event]),
  ];
  for (const read of reads) {
    const student = await host.signIn('demo2');
    await school.fault({ path: '/Eplug/', action: 'lose-session' });
    const answer = await read(student);
    assert.deepEqual([answer.status, answer.text], [401, 'Session VELD expirée, reconnecte-toi.']);
    assert.equal(student.cookies.has('kova_session'), false);
  }
});

test('only those who take part in an event see its learners', async () => {
  const monday = unseenMonday();
  const event = ownEvents(monday).find(({ room }) => room);
  await school.fault({ action: 'lapse-bridge' });
  const before = await demo2.get(`/api/event/detail${query(event)}`);
  assert.equal(before.headers['x-kova-cache'], 'miss');
  assert.deepEqual(before.json, {
    teachers: event.teachers.map(({ name }) => name),
    teacher_ids: event.teachers.map(({ id }) => id),
    location: event.room.label,
    room_id: event.room.id,
    description: `${event.start} - ${event.end}`,
    start: `${event.start}:00`,
    end: `${event.end}:00`,
    learners: [],
  });
  assert.deepEqual((await batch(demo2, [event])).json, { [keyOf(event)]: before.json });
  const refused = await demo2.get(`/api/event/roster${query(event)}`);
  assert.deepEqual([refused.status, refused.text], [404, '{"error":"not your event","ok":false}']);

  await demo2.get(weekPath(monday));
  const after = await demo2.get(`/api/event/detail${query(event)}`);
  assert.equal(after.headers['x-kova-cache'], 'hit');
  assert.equal(after.json.learners.length, event.group.students.length);
  assert.deepEqual((await batch(demo2, [event])).json, { [keyOf(event)]: after.json });
  const roster = await demo2.getJson(`/api/event/roster${query(event)}`);
  assert.equal(roster.count, event.group.students.length);
  assert.ok(roster.members.some(({ name }) => name === "D'ARVOR Noé"));
  const otherDay = await demo2.getJson(`/api/event/roster${query({ ...event, date: '20001301' })}`);
  assert.deepEqual(otherDay, { known: false, members: [], ok: true });
});

test('a detail page without its detail is answered but not kept', async () => {
  const unknown = { id: 'no-such_event', date: thisMonday };
  assert.equal((await demo2.getJson(`/api/event/detail${query(unknown)}`)).description, '');
  assert.equal((await batch(demo2, [unknown])).json[keyOf(unknown)].description, '');
  assert.equal((await demo2.get(`/api/event/detail${query(unknown)}`)).headers['x-kova-cache'], 'miss');
  assert.equal((await detailReads()).length, 3);
});

test('a batch skips what is malformed, repeated or unreadable, and tries its first detail twice', async () => {
  const [first, broken, last] = othersEvents(unseenMonday()).map(({ id, date }) => ({ id, date }));
  await school.fault({ path: `NumEve=${first.id}`, action: 'status', times: 1 });
  await school.fault({ path: `NumEve=${broken.id}`, action: 'status' });
  const malformed = [7, { id: 7, date: first.date }, { id: 'é', date: first.date }, { id: '7', date: '2025-1-1' }];
  const answer = await demo2.post('/api/events/batch', { json: [...malformed, first, broken, last, last] });
  assert.deepEqual(Object.keys(answer.json).toSorted(), [keyOf(first), keyOf(last)].toSorted());
  assert.equal((await detailReads()).length, 4);

  assert.equal((await demo2.post('/api/events/batch', { json: Array(100).fill(0) })).text, '{}');
  const tooLarge = await demo2.post('/api/events/batch', { json: Array(101).fill(0) });
  assert.deepEqual([tooLarge.status, tooLarge.text], [413, 'Batch too large (max 100)']);
});

test('requests are refused without a session, then for their id, then for their date', async () => {
  const stranger = host.student();
  for (const path of ['/api/planning/events', '/api/event/detail', '/api/event/roster', '/api/scan/status']) {
    const answer = await stranger.get(path);
    assert.deepEqual([answer.status, answer.text], [401, ''], path);
  }
  const refusals = {
    '?date=x': 'Missing ?id=',
    '?id=1&id=a.b': 'Invalid event ID',
    '?id=': 'Invalid event ID',
    '?id=1': 'Missing ?date=',
    '?id=1&date=2025011': 'Invalid date (expected YYYYMMDD)',
  };
  for (const [parameters, reason] of Object.entries(refusals)) {
    for (const path of ['/api/event/detail', '/api/event/roster']) {
      const answer = await demo.get(path + parameters);
      assert.deepEqual([answer.status, answer.text], [400, reason], path + parameters);
    }
  }
  assert.equal((await demo.get(`${weekPath(thisMonday)}&date=${thisMonday}`)).status, 400);
});

test('the scan is idle until something starts it', async () => {
  assert.equal((await demo.get('/api/scan/status')).text, '{"pct":100,"phase":"idle"}');
});
