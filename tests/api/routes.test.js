import assert from 'node:assert/strict';
import { test } from 'node:test';
import { useKova } from '../support/kova.js';

// The signature is offered to demo alone, which shows its routes to demo and hides them from everybody else.
const env = { KOVA_SIGNATURE_USERS: '42', KOVA_SIGNATURE_KEY: 'ab'.repeat(32) };
const { school, host: shared } = await useKova({ shared: true, redis: true, env });
const { host: local } = await useKova({ school, env });

const json = (value) => ({ json: value });
const form = (fields) => ({ form: fields });
const asso = json({ slug: 'bde', name: 'BDE', color: '#112233', ical_url: 'https://cal.outside.example/bde.ics' });
const seed = json([{ code: 'INF110', full_code: 'INF110', title: 'Réseaux', element_id: '1' }]);
const upload = {
  body: '--b\r\nContent-Disposition: form-data; name="title"\r\n\r\nT\r\n--b--\r\n',
  headers: { 'content-type': 'multipart/form-data; boundary=b' },
};

// Every route, with whether local mode has it, and what it answers a request without a session (for a phone's route,
// without its portal cookie), a signed-in request without the CSRF token, and a signed-in request with it from a
// student who is no administrator. A dash is a case that says nothing of the route. The 66 routes make 68 rows, since
// two of them take two methods, and 48 of those rows are of local mode; the bookmarklet's script, which the server
// writes for its own portal under /static, comes on top.
const routes = [
  // method, path, local, no session, no CSRF token, no administrator, request
  ['POST', '/auth/login-stream', true, 415, 415, '-'],
  ['GET', '/auth/handoff', true, 400, '-', '-'],
  ['GET', '/auth/logout', true, 303, '-', '-'],
  ['POST', '/api/session/ping', true, 401, 403, '-'],
  ['GET', '/api/whoami', true, 401, '-', '-'],
  ['GET', '/api/user/campus', true, 401, '-', '-'],
  ['GET', '/', true, 200, '-', '-'],
  ['GET', '/planning', true, 303, '-', '-'],
  ['GET', '/admin', true, 303, '-', 303],
  ['GET', '/pair', true, 200, '-', '-'],
  ['GET', '/sw.js', true, 200, '-', '-'],
  ['GET', '/api/planning/events', true, 401, '-', '-'],
  ['GET', '/api/event/detail', true, 401, '-', '-'],
  ['GET', '/api/event/roster', true, 401, '-', '-'],
  ['POST', '/api/events/batch', true, 401, 403, '-', json([])],
  ['GET', '/api/scan/status', true, 401, '-', '-'],
  ['GET', '/api/ical/feed', true, 401, '-', '-'],
  ['POST', '/api/ical/feed', true, 401, 403, '-', json({ url: 'https://x.example/a.ics' })],
  ['POST', '/api/ical/feed/forget', true, 401, 403, '-'],
  ['POST', '/api/ical/discover', true, 401, 403, '-'],
  ['GET', '/api/ical/token', true, 401, '-', '-'],
  ['POST', '/api/ical/revoke', true, 401, 403, '-'],
  ['GET', '/ical/{token}', false, 404, '-', '-'],
  ['GET', '/api/moodle/courses', true, 401, '-', '-'],
  ['GET', '/grades', true, 303, '-', '-'],
  ['GET', '/api/grades', true, 401, '-', '-'],
  ['GET', '/sync', true, 200, '-', '-'],
  ['GET', '/static/sync-bookmarklet.js', true, 200, '-', '-'],
  ['POST', '/api/sync/ingest', false, 403, 403, '-', json({ token: 'x' })],
  ['GET', '/api/sync/grades', false, 401, '-', '-'],
  ['GET', '/annuaire', true, 303, '-', '-'],
  ['GET', '/api/annuaire/search', true, 401, '-', '-'],
  ['GET', '/api/annuaire/photo/{id_objet}', true, 401, '-', '-'],
  ['GET', '/api/mobile/annuaire', false, 400, '-', '-'],
  ['GET', '/api/mobile/annuaire/photo/{id_objet}', false, 400, '-', '-'],
  ['GET', '/profil', true, 303, '-', '-'],
  ['GET', '/api/profile', true, 401, '-', '-'],
  ['POST', '/api/profile/refresh', true, 401, 403, '-'],
  ['GET', '/emargement', true, 303, '-', '-'],
  ['GET', '/api/emargement/weeks', true, 401, '-', '-'],
  ['POST', '/api/emargement/ue-pairing', true, 401, 403, '-', json({ title: 'TD', code: 'INF110' })],
  ['GET', '/api/emargement/{key}', true, 401, '-', '-'],
  ['ANY', '/signature', true, 404, '-', '-'],
  ['ANY', '/api/signature', true, 404, '-', '-'],
  ['ANY', '/api/signature/{id}', true, 404, 403, '-'],
  ['GET', '/api/emargement/{key}/signature', true, 404, '-', '-'],
  ['GET', '/carte', true, 303, '-', '-'],
  ['GET', '/api/rooms/list', true, 401, '-', '-'],
  ['GET', '/api/rooms/free?date=20260105&time=1000', true, 401, '-', '-'],
  ['GET', '/api/rooms/schedule?id=101&date=20260105', true, 401, '-', '-'],
  ['GET', '/api/rooms/map', true, 401, '-', '-'],
  ['POST', '/api/admin/rooms/map', false, 401, 403, 403, json({ id: '101', lat: 48.1, lon: -1.6 })],
  ['GET', '/api/mobile/rooms/map', false, 400, '-', '-'],
  ['GET', '/stats', true, 303, '-', '-'],
  ['GET', '/api/stats', true, 401, '-', '-'],
  ['GET', '/api/mobile/stats', false, 400, '-', '-'],
  ['POST', '/api/admin/catalog', false, 401, 403, 403, seed],
  ['GET', '/api/assos', false, 401, '-', '-'],
  ['GET', '/api/assos/events', false, 401, '-', '-'],
  ['POST', '/api/admin/assos', false, 401, 403, 403, asso],
  ['DELETE', '/api/admin/assos/{slug}', false, 401, 403, 403],
  ['GET', '/api/fiches/ue/{code}', false, 401, '-', '-'],
  ['POST', '/api/fiches/ue/{code}', false, 401, 403, '-', upload],
  ['GET', '/api/fiches/{id}', false, 401, '-', '-'],
  ['DELETE', '/api/fiches/{id}', false, 401, 403, '-'],
  ['POST', '/api/fiches/{id}/flag', false, 401, 403, '-'],
  ['GET', '/api/pair/poll', false, 400, '-', '-'],
  ['POST', '/api/mobile/pair', false, 422, 422, '-', form({})],
  ['POST', '/api/internal/signal-outbox', true, 404, 404, '-'],
];

/** A path of the template with a value in each parameter. */
const samples = { token: 'x.ics', id_objet: '123' };
const sample = (template) => template.replace(/\{(\w+)\}/g, (_, name) => samples[name] ?? 'ab12');

/** A student signed in on both servers at once, whose pages' token is left out on request. */
async function signedIn(host) {
  const student = await host.signIn('demo');
  const withoutToken = host.student();
  withoutToken.cookies = student.cookies;
  withoutToken.csrfToken = async () => undefined;
  return { student, withoutToken };
}

/** The method to ask a route with: a route for any method is asked as its page or its API would be. */
const asked = (method, path) => {
  if (method !== 'ANY') return method;
  return path.startsWith('/api/signature/') ? 'DELETE' : 'GET';
};

// A route for any method hides itself from those whom it does not serve, so only its own user can see it there.
async function registered(host, method, path, owner) {
  if (method === 'ANY') return (await owner.request(asked(method, path), path)).status !== 404;
  const answer = await host.student().request('PATCH', path);
  return answer.status === 405 && answer.headers.allow.split(/,\s*/).includes(method);
}

test('every route answers as the table says', async () => {
  const sharedStudents = await signedIn(shared);
  const localStudent = await local.signIn('demo');
  const statuses = async (client, method, path, request) =>
    (await client.request(asked(method, path), path, request)).status;

  const found = [];
  for (const [method, template, inLocalMode, , csrfless, notAdmin, request = {}] of routes) {
    const path = sample(template);
    found.push([
      method,
      template,
      (await registered(shared, method, path, sharedStudents.student)) &&
        (await registered(local, method, path, localStudent)) === inLocalMode,
      await statuses(shared.student(), method, path, request),
      csrfless === '-' ? '-' : await statuses(sharedStudents.withoutToken, method, path, request),
      notAdmin === '-' ? '-' : await statuses(sharedStudents.student, method, path, request),
    ]);
  }
  assert.deepEqual(
    found,
    routes.map(([method, template, , anonymous, csrfless, notAdmin]) => [
      method,
      template,
      true,
      anonymous,
      csrfless,
      notAdmin,
    ]),
  );
});
