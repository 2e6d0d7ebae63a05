import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { directoryMembers } from '../../tools/school/world/directory.js';
import { until, useKova } from '../support/kova.js';
import { holdIndexReads } from '../support/school.js';
import { Visitor } from '../support/visitor.js';

const lost = 'Session VELD expirée, reconnecte-toi.';
const students = directoryMembers('134').length - 3;
const studentPages = Math.ceil(directoryMembers('134').length / 20);

const { school, host } = await useKova();
const { host: server } = await useKova({ school, shared: true });
const demo = await host.signIn('demo');
// The course-sheet index that the student's week sets going reads within the first test, as it may on a busy machine:
// what a step here could ask is the directory's pages.
await holdIndexReads(school, demo);
const directoryPages = '/Eplug/Annuaire/';

beforeEach(() => school.reset());

const search = (student, query) => student.get(`/api/annuaire/search${query}`);

test('bad directories and terms are refused, and only after the session', async () => {
  assert.equal((await search(host.student(), '?dir=x')).status, 401);
  for (const dir of ['', '%20134', '134%20', '135', '0134']) {
    const answer = await search(demo, `?dir=${dir}`);
    assert.deepEqual([answer.status, answer.text], [400, 'Invalid directory ID'], dir);
  }
  const long = await search(demo, `?q=${encodeURIComponent('é'.repeat(65))}`);
  assert.deepEqual([long.status, long.text], [400, 'Search term too long']);
  assert.equal((await search(demo, '?dir=133&dir=134')).status, 400);
  assert.deepEqual(await school.requests({ path: directoryPages }), []);
});

test('a cold search asks the portal and starts no scan; an empty term reads the first page and scans the rest', async (t) => {
  // A host of its own, whose student's index still has its reads to make when the last step begins.
  const { host: itsHost } = await useKova({ school }, t);
  const student = await itsHost.signIn('demo');
  await holdIndexReads(school, student);
  const asked = await student.getJson(`/api/annuaire/search?dir=133&q=${encodeURIComponent(`  ${'é'.repeat(64)}`)}`);
  assert.equal(asked.mode, 'search');
  assert.equal(asked.complete, true);
  assert.deepEqual(asked.entries, []);
  assert.deepEqual(
    await school.requests({ path: 'Contenu.aspx' }).then((all) => all.filter((r) => r.method === 'POST')),
    [],
  );

  const first = await search(student, '');
  assert.match(first.text, /^\{"complete":false,"entries":\[\{"email":"","group":"","id_objet":"\d+","name":"[^"]+",/);
  assert.deepEqual([first.json.mode, first.json.total_pages, first.json.group_id], ['directory', studentPages, '7']);

  // Asking again and again would keep the scan waiting for the student, as it gives way to the student's requests.
  await itsHost.logged('directory scan finished');
  const whole = await until(async () => {
    const answer = await student.getJson('/api/annuaire/search');
    return answer.complete && answer;
  });
  assert.equal(whole.entries.length, students);
  assert.equal(whole.total_pages, null);
  assert.ok(whole.entries.some(({ name }) => name === '<img src=x onerror=alert(1)> ROY & <b>FILS</b>'));

  await school.reset();
  const found = await student.getJson(`/api/annuaire/search?q=${encodeURIComponent('testard LUCAS')}`);
  assert.deepEqual(
    [found.mode, found.notice, found.entries.map(({ name }) => name)],
    ['search', "Résultats trouvés dans l'annuaire.", ['Lucas TESTARD']],
  );
  assert.deepEqual(await school.requests({ path: directoryPages }), []);
});

test('photos come from the portal with a week of private caching, or not at all', async () => {
  const photo = await demo.get('/api/annuaire/photo/1000');
  assert.deepEqual(
    [photo.status, photo.headers['content-type'], photo.headers['cache-control']],
    [200, 'image/png', 'private, max-age=604800'],
  );
  for (const id of ['42a', '-1', '4%202']) {
    const refused = await demo.get(`/api/annuaire/photo/${id}`);
    assert.deepEqual([refused.status, refused.text], [400, 'Invalid ID'], id);
  }
  assert.equal((await host.student().get('/api/annuaire/photo/1000')).status, 401);
  assert.equal((await demo.get('/api/annuaire/photo/9001')).status, 404);
  assert.equal((await demo.get('/api/annuaire/photo/9001')).status, 404);
  assert.equal((await school.requests({ path: 'Dossier.aspx' })).length, 2);
});

for (const [what, path, fault] of [
  ['a direct search', '/api/annuaire/search?dir=133&q=martin', 'Contenu.aspx'],
  ['a photo', '/api/annuaire/photo/1003', 'Dossier.aspx'],
]) {
  test(`a lost portal session during ${what} signs the student out`, async () => {
    const student = await host.signIn('demo2');
    await school.fault({ path: fault, action: 'lose-session' });
    const answer = await student.get(path);
    assert.deepEqual([answer.status, answer.text], [401, lost]);
    assert.equal((await student.get('/api/whoami')).status, 401);
  });
}

test('the profile is read in the background, and read again on demand', async () => {
  const student = await host.signIn('demo');
  const building = await student.get('/api/profile');
  assert.deepEqual([building.status, building.text], [202, '{"status":"building"}']);
  await host.logged("profil : onglet d'export iCal lu");
  const profile = await until(async () => {
    const answer = await student.get('/api/profile');
    return answer.status === 200 && answer.json;
  });
  assert.equal(profile.campus.reading.value, 'Valmor');
  assert.deepEqual(profile.campus.sources_tried, ['DossierScolarite']);
  assert.match(profile.ics_address, /\/veldcal\/getics\?login=demo&check=/);

  const refresh = await student.post('/api/profile/refresh');
  assert.equal(refresh.status, 202);
  assert.equal((await student.get('/api/profile')).status, 202);
  assert.equal((await host.student().get('/api/profile')).status, 401);
  assert.equal((await host.student().post('/api/profile/refresh')).status, 401);
});

test('both pages need a session', async () => {
  for (const path of ['/annuaire', '/profil']) {
    const refused = await host.student().get(path);
    assert.deepEqual([refused.status, refused.headers.location], [303, '/'], path);
    const page = await demo.get(path);
    assert.equal(page.status, 200, path);
    assert.match(page.text, /<a href="\/(annuaire|profil)" class="sidebar-link active"/);
  }
  assert.match((await demo.get('/profil')).text, /src="\/api\/annuaire\/photo\/42"/);
});

test('the phone routes need the phone’s own portal session, and only a shared server has them', async () => {
  assert.equal((await demo.get('/api/mobile/annuaire')).status, 404);
  const phone = server.student();
  const visitor = new Visitor(school);
  const cookie = await visitor.signInToPortal('demo2');
  const ask = (path, headers) => phone.get(path, { headers });

  const refusals = [
    ['/api/mobile/annuaire?dir=135', {}, 400, 'missing X-Veld-Cookie'],
    ['/api/mobile/annuaire', { 'x-veld-cookie': 'é=1' }, 400, 'missing X-Veld-Cookie'],
    ['/api/mobile/annuaire?dir=0134', { 'x-veld-cookie': cookie }, 400, 'bad dir'],
    ['/api/mobile/annuaire?dir=133&dir=0134', { 'x-veld-cookie': cookie }, 400, 'bad dir'],
    ['/api/mobile/annuaire', { 'x-veld-cookie': 'ASP.NET_SessionId=none' }, 401, 'invalid VELD session'],
    ['/api/mobile/annuaire/photo/1x', {}, 400, 'Invalid ID'],
    ['/api/mobile/annuaire/photo/1000', {}, 400, 'missing X-Veld-Cookie'],
    ['/api/mobile/annuaire/photo/1000', { 'x-veld-cookie': 'a=b' }, 401, 'invalid VELD session'],
  ];
  for (const [path, headers, status, text] of refusals) {
    const answer = await ask(path, headers);
    assert.deepEqual([answer.status, answer.text], [status, text], path);
  }

  const scanning = await ask('/api/mobile/annuaire?dir=133', { 'x-veld-cookie': cookie });
  assert.deepEqual([scanning.status, scanning.text], [202, '{"scanning":true}']);
  const list = await until(async () => {
    const answer = await ask('/api/mobile/annuaire?dir=133', { 'x-veld-cookie': cookie });
    return answer.status === 200 && answer;
  });
  assert.match(list.text, /^\[\{"id_objet":"\d+","name":"[^"]+","email":"[^"]*","group":"","photo_url":"\/api/);
  assert.equal(list.json.length, directoryMembers('133').length);

  const photo = await ask('/api/mobile/annuaire/photo/1001', { 'x-veld-cookie': cookie });
  assert.deepEqual([photo.status, photo.headers['content-type']], [200, 'image/png']);
});
