import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import zlib from 'node:zlib';
import { addDays, mondayOf, today } from '../../tools/school/world/dates.js';
import { weekOfStudent } from '../../tools/school/world/events.js';
import { accounts } from '../../tools/school/world/people.js';
import { builtProgram, startHost } from '../support/host.js';
import { request } from '../support/http.js';
import { until, useKova } from '../support/kova.js';

const { school, host } = await useKova();
const styleSheet = readFileSync(builtProgram('static/style.css'));
const stranger = (path, options) => request(host.url, path, options);

function assertWentThroughTheStack({ headers }) {
  assert.match(headers['content-security-policy'], /^default-src 'self'; .*; frame-ancestors 'none'; /);
  assert.equal(headers['x-content-type-options'], 'nosniff');
  assert.equal(headers['referrer-policy'], 'strict-origin-when-cross-origin');
  assert.match(headers['permissions-policy'], /^camera=\(\)/);
  assert.match(headers['server-timing'], /^app;dur=\d+\.\d$/);
}

test('refusals go out through every outer layer, but the local gate says nothing', async () => {
  const unknown = await host.student().get('/api/nothing');
  assert.deepEqual([unknown.status, unknown.text, unknown.headers['cache-control']], [404, '', 'private, no-store']);
  assertWentThroughTheStack(unknown);

  const foreign = await stranger('/auth/logout', { headers: { 'sec-fetch-site': 'cross-site' } });
  assert.deepEqual([foreign.status, foreign.headers['cache-control']], [403, 'no-store']);
  assertWentThroughTheStack(foreign);

  const gated = await stranger('/api/nothing');
  assert.deepEqual([gated.status, gated.text], [403, '']);
  assert.deepEqual(Object.keys(gated.headers).sort(), ['connection', 'content-length', 'date']);
});

test('a shared server has no local gate', async (t) => {
  const { host: shared } = await useKova({ school, shared: true }, t);
  assert.equal((await request(shared.url, '/api/nothing')).status, 404);
});

test("a shared server runs without glibc's per-thread caches, unless glibc was tuned for it", async (t) => {
  const tunables = (host) =>
    readFileSync(`/proc/${host.pid}/environ`, 'utf8')
      .split('\0')
      .find((entry) => entry.startsWith('GLIBC_TUNABLES='));
  const { host: shared } = await useKova({ school, shared: true }, t);
  assert.equal(tunables(shared), 'GLIBC_TUNABLES=glibc.malloc.tcache_count=0');
  assert.equal((await request(shared.url, '/api/nothing')).status, 404);

  const given = 'glibc.malloc.check=0';
  const { host: tuned } = await useKova({ school, shared: true, env: { GLIBC_TUNABLES: given } }, t);
  assert.equal(tunables(tuned), `GLIBC_TUNABLES=${given}`);
  assert.equal(tunables(host), undefined, 'a local host is left as it is');
});

test('a shared host that starts itself again keeps its name, so that ps and pidof find it', async (t) => {
  const { host: shared } = await useKova({ school, shared: true }, t);
  assert.equal(readFileSync(`/proc/${shared.pid}/comm`, 'utf8'), 'kova-host\n');
  const found = execFileSync('ps', ['-C', 'kova-host', '-o', 'pid='], { encoding: 'utf8' });
  assert.ok(found.split('\n').map(Number).includes(shared.pid), found);
});

test('a host that cannot have its address says so and ends', async () => {
  const taken = { LISTEN_ADDR: new URL(host.url).host };
  await assert.rejects(startHost({ shared: true, env: taken }), /cannot listen: Address already in use/);
});

const threadSanitized = (process.env.KOVA_BIN ?? '').includes('tsan');

/** The most memory that the host has held at once since it started, in MiB. */
const peakMemory = ({ pid }) =>
  Number(/^VmHWM:\s*(\d+) kB$/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;

test('a large body costs the server little before it knows the sender', async (t) => {
  const { host: shared } = await useKova({ school, shared: true }, t);
  const zeros = (mebibytes) => `[${'0,'.repeat(mebibytes << 19)}0]`;
  const post = (from, path, body) =>
    from.post(path, { body, headers: { 'content-type': 'application/json' } }).then(({ status }) => status);
  const before = peakMemory(shared);

  assert.equal(await post(shared.student(), '/api/events/batch', zeros(32)), 413);
  // Read and parsed, since the token that says who sent it lies inside it; the route takes up to 16 MiB.
  assert.equal(await post(shared.student(), '/api/sync/ingest', zeros(15)), 400);
  assert.equal(await post(shared.student(), '/api/sync/ingest', zeros(16)), 413);
  const growth = peakMemory(shared) - before;
  // The body and its tokens, which take four times its size, with room for what the address sanitizer adds. The
  // thread sanitizer shadows every byte several times over, so its host's figure says nothing of ours.
  if (!threadSanitized) assert.ok(growth < 16 * 7, `the host grew by ${growth.toFixed(0)} MiB`);

  const student = await shared.signIn('demo2');
  assert.equal(await post(student, '/api/events/batch', zeros(1)), 413);
  assert.equal(await post(student, '/api/signature', zeros(2)), 413);
  assert.equal(await post(student, '/api/events/batch', JSON.stringify(Array(100).fill({ id: 'x', date: '1' }))), 200);
});

test('static files are cacheable, whether found or not', async () => {
  const cases = [
    ['GET', '/static/style.css?v=1', 200, styleSheet.toString()],
    ['HEAD', '/static/style.css', 200, ''],
    ['GET', '/static/missing.css', 404, ''],
    ['GET', '/static', 404, ''],
    ['GET', '/static/..%2fkova-host', 404, ''],
    ['POST', '/static/style.css', 405, ''],
  ];
  for (const [method, path, status, text] of cases) {
    const answer = await stranger(path, { method });
    assert.deepEqual([answer.status, answer.headers['cache-control']], [status, 'public, max-age=604800'], path);
    assert.equal(answer.text, text, path);
    assertWentThroughTheStack(answer);
  }
  assert.equal((await stranger('/staticstyle.css')).status, 404);
});

test('other programs read back each of the four codings', async () => {
  const decoders = {
    gzip: zlib.gunzipSync,
    deflate: zlib.inflateSync,
    br: zlib.brotliDecompressSync,
    zstd: (input) => execFileSync('zstd', ['--decompress'], { input }),
  };
  for (const [coding, decode] of Object.entries(decoders)) {
    const { headers, bytes } = await stranger('/static/style.css', { headers: { 'accept-encoding': coding } });
    assert.deepEqual([headers['content-encoding'], headers.vary], [coding, 'accept-encoding']);
    assert.ok(bytes.length < styleSheet.length / 2, coding);
    assert.ok(decode(bytes).equals(styleSheet), coding);
  }
});

test('revalidation and ranges work for a client that takes compression', async () => {
  const get = (headers) => stranger('/static/style.css', { headers: { 'accept-encoding': 'gzip', ...headers } });
  const { etag } = (await get()).headers;
  assert.equal((await get({ 'if-none-match': etag })).status, 304);

  const part = await get({ range: 'bytes=10-109' });
  assert.equal(part.status, 206);
  assert.ok(part.bytes.equals(styleSheet.subarray(10, 110)));
  // The bytes of a compressed copy cannot be continued with plain ones.
  assert.equal((await get({ range: 'bytes=10-109', 'if-range': etag })).status, 200);
});

test('a disguised API path reaches no handler', async () => {
  const demo = await host.signIn('demo');
  const headers = { cookie: demo.cookies.header };
  assert.equal((await demo.get('/api/whoami')).status, 200);
  for (const path of ['/%61pi/whoami', '//api/whoami', '/API/whoami', '/x/../api/whoami', '/static/../api/whoami']) {
    assert.equal((await stranger(path, { headers })).status, 404, path);
  }
  for (const path of ['/api/whoami', `${host.url}/api/whoami`]) {
    assert.equal((await stranger(path, { headers })).status, 403, path);
  }
});

test("a route takes a body up to its limit, and only with the route's methods", async () => {
  const limit = 32 << 20;
  const headers = { 'content-type': 'application/x-www-form-urlencoded' };
  const post = (size) => host.student().post('/auth/login-stream', { headers, body: 'x='.padEnd(size, 'x') });
  assert.match((await post(3 << 20)).text, /missing field `username`/);
  assert.equal((await post(limit + 1)).status, 413);

  const wrongMethod = await stranger('/auth/login-stream');
  assert.deepEqual([wrongMethod.status, wrongMethod.headers.allow], [405, 'POST']);
});

test('fifty requests that wait on the school hold up neither the server nor a fifty-first request to it', async (t) => {
  const { host: itsHost } = await useKova({ school }, t);
  const student = await itsHost.signIn('demo2');
  const weeks = Array.from({ length: 50 }, (_, index) => addDays(mondayOf(today()), 7 * (index + 1)));
  const [event] = weekOfStudent(accounts.demo2, today());

  await school.fault({ path: 'Agenda.asp', action: 'hang' });
  try {
    const held = weeks.map((monday) => student.get(`/api/planning/events?date=${monday}`));
    await until(async () => (await school.requests({ path: 'Agenda.asp' })).length >= weeks.length);
    const detail = await student.get(`/api/event/detail?id=${event.id}&date=${event.date}`);
    assert.equal(detail.status, 200);
    await school.clearFaults();
    for (const week of await Promise.all(held)) assert.equal(week.status, 200);
  } finally {
    await school.clearFaults();
  }
});
