import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { useKova } from '../support/kova.js';

const { school, redis, host } = await useKova({
  shared: true,
  redis: true,
  env: { SIGNAL_OUTBOX_TOKEN: 'outbox-secret' },
});
const [admin, demo] = await Promise.all([host.signIn('admin'), host.signIn('demo')]);

beforeEach(async () => {
  await Promise.all(
    ['asso', 'assos', 'fpc'].map((prefix) =>
      redis.command(
        'EVAL',
        "for _, k in ipairs(redis.call('KEYS', ARGV[1])) do redis.call('DEL', k) end",
        0,
        `${prefix}:*`,
      ),
    ),
  );
  await school.reset();
});

const calendarUrl = (name) => `https://cal.outside.example/${name}.ics`;

function calendar(...events) {
  const lines = events.flatMap(({ uid, summary, start, end }) => [
    'BEGIN:VEVENT',
    `UID:${uid}`,
    `SUMMARY:${summary}`,
    `DTSTART:${start}`,
    ...(end ? [`DTEND:${end}`] : []),
    'END:VEVENT',
  ]);
  return ['BEGIN:VCALENDAR', 'VERSION:2.0', ...lines, 'END:VCALENDAR', ''].join('\r\n');
}

const save = (student, body) =>
  student.post('/api/admin/assos', {
    json: { color: '#112233', ical_url: calendarUrl(body.slug?.trim().toLowerCase() ?? 'x'), ...body },
  });

test('an administrator registers associations whose events everybody sees', async () => {
  await school.publish(calendarUrl('bde'), {
    body: calendar({ uid: 'g', summary: 'Gala', start: '20260115T190000Z', end: '20260115T230000Z' }),
  });
  await school.publish(calendarUrl('arts'), { body: calendar({ uid: 'e', summary: 'Expo', start: '20260710' }) });
  const bde = await save(admin, { slug: ' BDE ', name: ' Bureau des élèves ' });
  assert.equal(bde.status, 200, bde.text);
  assert.deepEqual(
    { ...bde.json, added_at: undefined },
    {
      slug: 'bde',
      name: 'Bureau des élèves',
      color: '#112233',
      ical_url: calendarUrl('bde'),
      active: true,
      added_by: '1',
      added_at: undefined,
    },
  );
  assert.equal((await save(admin, { slug: 'arts', name: 'Arts', active: null })).status, 200);

  const events = await demo.getJson('/api/assos/events');
  // By name, and in Paris time: 19:00 UTC in January is 20:00 there.
  assert.deepEqual(
    events.map(({ asso_slug, title, date, start, end }) => [asso_slug, title, date, start, end]),
    [
      ['arts', 'Expo', '20260710', '', ''],
      ['bde', 'Gala', '20260115', '20:00:00', '00:00:00'],
    ],
  );
  assert.deepEqual(
    (await demo.getJson('/api/assos')).map(({ slug }) => slug),
    ['arts', 'bde'],
  );

  // Off, it stays listed and its events go.
  await save(admin, { slug: 'bde', name: 'BDE', active: false });
  assert.deepEqual(
    (await demo.getJson('/api/assos/events')).map(({ asso_slug }) => asso_slug),
    ['arts'],
  );
  assert.equal((await admin.delete('/api/admin/assos/arts')).status, 204);
  assert.deepEqual(
    (await demo.getJson('/api/assos')).map(({ slug }) => slug),
    ['bde'],
  );
});

test('a calendar that fails is tried again at the next request', async () => {
  await school.publish(calendarUrl('bde'), { status: 404, body: '<html>absent</html>' });
  await save(admin, { slug: 'bde', name: 'BDE' });
  assert.deepEqual(await demo.getJson('/api/assos/events'), []);
  await host.logged('asso bde: fetch failed: status 404');
  await school.publish(calendarUrl('bde'), { body: calendar({ uid: 'g', summary: 'Gala', start: '20260115' }) });
  assert.equal((await demo.getJson('/api/assos/events')).length, 1);
});

test('associations are managed by administrators alone', async () => {
  const body = { slug: 'bde', name: 'BDE' };
  assert.equal((await save(demo, body)).status, 403);
  assert.equal((await demo.delete('/api/admin/assos/bde')).status, 403);
  assert.equal((await save(host.student(), body)).status, 401);
  const refusals = [
    [{ slug: 'all', name: 'Index' }, 'Invalid slug'],
    [{ slug: 'bde', name: 'BDE', color: 'red' }, 'Invalid color (use #RRGGBB)'],
    [{ slug: 'bde', name: 'BDE', ical_url: 'https://localhost./x.ics' }, 'Invalid iCal URL'],
  ];
  for (const [refused, text] of refusals) {
    const answer = await save(admin, refused);
    assert.deepEqual([answer.status, answer.text], [400, text]);
  }
  const deletion = await admin.delete('/api/admin/assos/all');
  assert.deepEqual([deletion.status, deletion.text], [400, 'Invalid slug']);
  assert.deepEqual(await demo.getJson('/api/assos'), []);
});

test('the catalogue is seeded by an administrator or with the outbox token', async () => {
  const entry = (code, title = code) => ({ code, full_code: code, title, element_id: '1' });
  const entries = [entry('INF110', 'R&eacute;seaux'), entry('EVE-1'), entry('MAT200')];
  const seed = (student, headers, json = entries) => student.post('/api/admin/catalog', { json, headers });

  assert.equal((await seed(host.student(), { authorization: 'bearer outbox-secret' })).status, 401);
  assert.equal((await seed(demo)).status, 403);
  assert.deepEqual((await seed(host.student(), { authorization: 'Bearer outbox-secret' })).json, { seeded: 3 });
  const stored = JSON.parse(await redis.command('GET', 'fpc:catalog:seed'));
  assert.deepEqual(
    stored.map(({ code, title }) => [code, title]),
    [
      ['INF110', 'Réseaux'],
      ['MAT200', 'MAT200'],
    ],
  );
  assert.deepEqual((await seed(admin, {}, [])).text, 'catalogue vide ou trop gros');
  assert.equal((await seed(admin, {}, Array(5001).fill(entry('A1')))).status, 400);
  assert.deepEqual((await seed(admin, {}, Array(5000).fill(entry('A1')))).json, { seeded: 5000 });
});
