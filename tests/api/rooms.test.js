import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { addDays, mondayOf, today } from '../../tools/school/world/dates.js';
import { weekOfRoom, weekOfStudent } from '../../tools/school/world/events.js';
import { accounts } from '../../tools/school/world/people.js';
import { roomById } from '../../tools/school/world/rooms.js';
import { until, useKova } from '../support/kova.js';
import { holdIndexReads, mostInFlight } from '../support/school.js';
import { Visitor } from '../support/visitor.js';

const { school, host } = await useKova();
const demo = await host.signIn('demo');
const thisMonday = mondayOf(today());

// Reading a week reads its details, which is how rooms come to be known.
await demo.get(`/api/planning/events?date=${thisMonday}`);

beforeEach(() => school.reset());

const minutes = (clock) => Number(clock.slice(0, 2)) * 60 + Number(clock.slice(3, 5));
const byBytes = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b));
let daysUsed = 0;
/** A day that no test has asked about, so that nothing is stored for it yet. */
const unseenDay = () => addDays(thisMonday, 7 * ++daysUsed + 1);

function freeInTheSchool(room, day, time) {
  const minute = minutes(`${time.slice(0, 2)}:${time.slice(2)}`);
  return !weekOfRoom(room, day).some(
    (event) => event.date === day && minutes(event.start) <= minute && minute < minutes(event.end),
  );
}

const freeRooms = (date, time = '0930', student = demo) => student.get(`/api/rooms/free?date=${date}&time=${time}`);
const complete = (date, time, student) =>
  until(async () => {
    const answer = await freeRooms(date, time, student);
    return answer.json.pending === 0 && answer.json;
  });

test('the rooms that details named are listed by label, and none is placed', async () => {
  const { json: listed } = await demo.get('/api/rooms/list');
  const named = weekOfStudent(accounts.demo, thisMonday).flatMap(({ room }) => (room ? [room] : []));
  for (const room of named) assert.ok(listed.some((entry) => entry.id === room.id && entry.code === room.label));
  assert.deepEqual(
    listed.map(({ code }) => code),
    listed.map(({ code }) => code).toSorted(byBytes),
  );
  assert.deepEqual(Object.keys(listed[0]), ['code', 'id']);
  assert.deepEqual((await demo.get('/api/rooms/map')).json, []);
});

test('free rooms are pending at first, then those that the school has free, read at most eight at a time', async (t) => {
  // A host of its own, whose student's course-sheet index still has its reads to make when the last step begins.
  const { host: itsHost } = await useKova({ school }, t);
  const student = await itsHost.signIn('demo');
  await holdIndexReads(school, student);
  const day = unseenDay();
  const { json: listed } = await student.get('/api/rooms/list');
  const first = (await freeRooms(day, '0930', student)).json;
  assert.deepEqual(first, { date: day, free: [], pending: listed.length, time: '0930', total: listed.length });

  const answer = await complete(day, '0930', student);
  const expected = listed.filter(({ id }) => freeInTheSchool(roomById(id), day, '0930'));
  assert.deepEqual(
    answer.free,
    expected.map(({ code, id }) => ({ code, id, placed: false })).toSorted((a, b) => byBytes(a.code, b.code)),
  );
  assert.ok(answer.free.length > 0 && answer.free.length < listed.length, 'some rooms are taken, some are free');

  const reads = await school.requests({ path: '/Eplug/Agenda/' });
  assert.ok(mostInFlight(reads) <= 8, `${mostInFlight(reads)} reads at once`);
  const weekReads = reads.filter(({ path, body }) => path.includes('Agenda.asp') && body.includes('NomCal=RES'));
  assert.equal(weekReads.length, listed.length, 'one week read per room');

  await school.reset();
  const later = (await freeRooms(day, '1500', student)).json;
  assert.equal(later.pending, 0);
  assert.deepEqual(
    later.free.map(({ id }) => id).toSorted(),
    listed
      .filter(({ id }) => freeInTheSchool(roomById(id), day, '1500'))
      .map(({ id }) => id)
      .toSorted(),
  );
  // The course-sheet index reads on meanwhile: what this step could ask is the agenda's pages.
  assert.deepEqual(await school.requests({ path: '/Eplug/Agenda/' }), [], 'known days ask the school nothing');
});

test('a room whose day could not be read stays pending, and is not read again at once', async () => {
  for (const fault of [
    { path: 'Agenda.asp', body: 'NomCal=RES', action: 'cut' },
    { path: 'Eve-Det.asp', action: 'status', status: 500 },
  ]) {
    await school.reset();
    await school.fault(fault);
    const day = unseenDay();
    const total = (await freeRooms(day)).json.total;
    await until(async () => (await school.requests({ path: 'Agenda.asp' })).length === total);
    await until(() => host.log.split('room busy compute failed').length > total);
    const answer = (await freeRooms(day)).json;
    assert.deepEqual([answer.pending, answer.free], [total, []], fault.action);
    assert.equal((await school.requests({ path: 'Agenda.asp' })).length, total, 'no second computation');
  }
});

test("a lost portal session ends the student's own, and the rooms still waiting are skipped", async () => {
  const student = await host.signIn('demo2');
  await school.reset();
  await school.fault({ path: 'Agenda.asp', body: 'NomCal=RES', action: 'lose-session' });
  const day = unseenDay();
  const { total } = (await student.get(`/api/rooms/free?date=${day}&time=0930`)).json;
  await until(async () => (await student.get('/api/rooms/list')).status === 401);
  await host.logged('room busy compute: VELD session lost, dropping the KOVA session');
  const weekReads = await school.requests({ path: 'Agenda.asp' });
  assert.ok(weekReads.length < total, `${weekReads.length} of ${total} rooms read`);
  assert.equal((await demo.get('/api/rooms/list')).status, 200, 'other students keep theirs');
});

test('a detail page without its detail is a failed read', async () => {
  await school.publish('https://veld.norvane.example/Eplug/Agenda/Eve-Det.asp', {
    body: '<html><script language="JavaScript">\nparent.CacDet();\n</script></html>',
  });
  const day = unseenDay();
  const before = host.log.split('room busy compute failed').length;
  const total = (await freeRooms(day)).json.total;
  await until(() => host.log.split('room busy compute failed').length - before >= total);
  assert.equal((await freeRooms(day)).json.pending, total);
});

test("a room's day comes from its own calendar, and is then kept", async () => {
  const { json: listed } = await demo.get('/api/rooms/list');
  const day = addDays(thisMonday, 2);
  for (const { id } of listed.slice(0, 3)) {
    const answer = await demo.get(`/api/rooms/schedule?id=${id}&date=${day}`);
    assert.equal(answer.status, 200);
    const expected = weekOfRoom(roomById(id), day).filter((event) => event.date === day);
    assert.deepEqual(
      answer.json.map(({ id: event, date }) => `${event}:${date}`),
      expected.map(({ id: event, date }) => `${event}:${date}`),
    );
  }
  const reads = (await school.requests({ path: 'Agenda.asp' })).length;
  await demo.get(`/api/rooms/schedule?id=${listed[0].id}&date=${day}`);
  assert.equal((await school.requests({ path: 'Agenda.asp' })).length, reads);
  assert.equal((await demo.get(`/api/rooms/schedule?id=0042&date=${day}`)).text, '[]');
});

test('bad dates, times and room numbers are refused', async () => {
  const refusals = [
    ['/api/rooms/free?date=2025-01-06&time=0930', 'date=YYYYMMDD requis'],
    ['/api/rooms/free?date=2025010&time=0930', 'date=YYYYMMDD requis'],
    ['/api/rooms/free?date=2025-01-06&time=9:30', 'date=YYYYMMDD requis'],
    ...['2400', '0860', '930', '9:30'].map((time) => [
      `/api/rooms/free?date=20250106&time=${time}`,
      'time=HHMM requis',
    ]),
    ['/api/rooms/schedule?id=12b&date=bad', 'id (NumRes) invalide'],
    ['/api/rooms/schedule?id=&date=20250106', 'id (NumRes) invalide'],
    ['/api/rooms/schedule?id=42&date=202501066', 'date=YYYYMMDD requis'],
  ];
  for (const [path, text] of refusals) {
    const answer = await demo.get(path);
    assert.deepEqual([answer.status, answer.text], [400, text], path);
  }
  assert.equal((await demo.get('/api/rooms/free?date=20250106')).status, 400);
  assert.equal((await demo.get('/api/rooms/free?date=20250106&time=0930xyz')).json.time, '0930xyz');
  const visitor = host.student();
  for (const path of ['/api/rooms/free?date=bad&time=0930', '/api/rooms/list', '/api/rooms/map']) {
    assert.equal((await visitor.get(path)).status, 401, path);
  }
});

test('in shared mode an administrator places rooms, and a phone reads the map', async (t) => {
  const { host: shared } = await useKova({ school, shared: true }, t);
  const admin = await shared.signIn('admin');
  const student = await shared.signIn('demo');
  const place = (who, json) => who.post('/api/admin/rooms/map', { json });

  assert.equal((await place(student, { id: '500', lat: 47.6, lon: -2.7 })).status, 403);
  const refusals = [
    [{ id: '42a', lat: 1, lon: 1 }, 'id (NumRes) invalide'],
    [{ id: '', lat: 1, lon: 1 }, 'id (NumRes) invalide'],
    [{ id: '500', lat: 90.0001, lon: 0 }, 'lat/lon invalides'],
    [{ id: '500', lat: 1 }, 'lat/lon invalides'],
    [{ id: '500', lat: 1, lon: null }, 'lat/lon invalides'],
  ];
  for (const [body, text] of refusals) {
    const answer = await place(admin, body);
    assert.deepEqual([answer.status, answer.text], [400, text], JSON.stringify(body));
  }
  assert.equal((await place(admin, { id: '0042', lat: 90, lon: -180 })).status, 200);
  assert.equal((await place(admin, { id: '7', lat: 48, lon: -4 })).status, 200);
  assert.equal((await place(admin, { id: '7', lat: null, lon: null })).status, 200);
  const map = (await student.get('/api/rooms/map')).json;
  assert.deepEqual(map, [{ code: '0042', id: '0042', lat: 90, lon: -180 }]);

  const phone = await new Visitor(school).signInToPortal('demo2');
  const fromPhone = (cookie) => shared.student().get('/api/mobile/rooms/map', { headers: { 'x-veld-cookie': cookie } });
  assert.deepEqual((await fromPhone(phone)).json, map);
  for (const unusable of [undefined, 'é=1']) {
    const refused = await fromPhone(unusable);
    assert.deepEqual([refused.status, refused.text], [400, 'missing X-Veld-Cookie'], unusable);
  }
  const stranger = await fromPhone('ASP.NET_SessionId=stranger');
  assert.deepEqual([stranger.status, stranger.text], [401, 'invalid VELD session']);
});
