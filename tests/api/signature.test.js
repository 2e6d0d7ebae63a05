import assert from 'node:assert/strict';
import { test } from 'node:test';
import { useKova } from '../support/kova.js';
import { loopingPulses, pulseCapture } from '../support/signatures.js';

const key = 'ab'.repeat(32);
const { school, host } = await useKova({ env: { KOVA_SIGNATURE_USERS: '42', KOVA_SIGNATURE_KEY: key } });
const demo = await host.signIn('demo');
const gesture = (variant = 0) => pulseCapture(loopingPulses(8, 0.15, variant));

const save = (student, capture) => student.post('/api/signature', { json: capture });

test('only admitted students reach the signature, and only by the methods it serves', async () => {
  const stranger = host.student();
  const other = await host.signIn('demo2');
  for (const student of [stranger, other]) {
    for (const path of ['/signature', '/api/signature']) {
      const answer = await student.get(path);
      assert.deepEqual([answer.status, answer.text], [404, ''], path);
    }
  }
  for (const method of ['PUT', 'PATCH']) {
    assert.equal((await demo.request(method, '/api/signature')).status, 404, method);
    assert.equal((await demo.request(method, '/api/signature/x')).status, 404, method);
  }
  assert.equal((await demo.post('/signature')).status, 404);

  const page = await demo.get('/signature');
  assert.equal(page.status, 200);
  assert.equal(page.headers['cache-control'], 'no-store, must-revalidate');
  assert.match(page.text, /data-max-points="8000"/);
});

test('a drawn signature is kept once, listed with its drawings, and erased', async () => {
  await demo.delete('/api/signature');
  const first = await save(demo, gesture());
  assert.equal(first.status, 200, first.text);
  assert.equal(first.headers['cache-control'], 'no-store, must-revalidate');
  const [entry] = first.json.signatures;
  assert.deepEqual(Object.keys(first.json), ['expired', 'max', 'signatures', 'stored']);
  assert.deepEqual(Object.keys(entry), [
    'captured_at',
    'expires_at',
    'id',
    'pointer_type',
    'summary',
    'trace_svg',
    'velocity_svg',
  ]);
  assert.equal(entry.expires_at - entry.captured_at, 2_592_000);
  assert.match(entry.trace_svg, /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" viewBox="[-\d. ]+" role="img"/);
  assert.match(entry.velocity_svg, /<polyline points="/);
  assert.equal(entry.summary.strokes, 1);

  const again = await save(demo, gesture());
  assert.deepEqual(
    again.json.signatures.map((kept) => kept.id),
    [entry.id],
  );
  assert.deepEqual(await demo.getJson('/api/signature'), { ...first.json, expired: 0 });

  const unknown = await demo.delete('/api/signature/nothing');
  assert.deepEqual(
    unknown.json.signatures.map((kept) => kept.id),
    [entry.id],
  );
  const emptied = await demo.delete(`/api/signature/${entry.id}`);
  assert.deepEqual(emptied.json, { expired: 0, max: 5, signatures: [], stored: false });
  assert.deepEqual((await demo.delete('/api/signature')).json, emptied.json);
});

test('a sixth gesture is refused while five are kept', async () => {
  await demo.delete('/api/signature');
  for (let variant = 1; variant <= 5; variant += 1) {
    assert.equal((await save(demo, gesture(variant))).status, 200, `gesture ${variant}`);
  }
  const sixth = await save(demo, gesture(6));
  assert.equal(sixth.status, 409);
  assert.deepEqual(sixth.json, {
    error: 'too_many',
    message: "Tu gardes déjà 5 signatures. Supprimes-en une avant d'en enregistrer une autre.",
  });
  assert.equal((await demo.getJson('/api/signature')).signatures.length, 5);
  await demo.delete('/api/signature');
});

test('a capture is refused for what it is, before anything is stored', async () => {
  const unreadable = await demo.post('/api/signature', { json: { version: 1 } });
  assert.deepEqual([unreadable.status, unreadable.text], [400, 'Capture illisible.']);

  const oversized = await demo.post('/api/signature', {
    body: ' '.repeat(1024 * 1024 + 1),
    headers: { 'content-type': 'application/json' },
  });
  assert.equal(oversized.status, 413);

  const unsupported = await save(demo, { ...gesture(), version: 2 });
  assert.equal(unsupported.status, 422);
  assert.deepEqual(unsupported.json, { error: 'unsupported_version', message: 'Format de capture inconnu.' });

  // A zigzag turns back at every point: far more pulses than a signature may hold.
  const points = Array.from({ length: 120 }, (_, i) => ({ x: (i % 2) * 20, y: 100 + i, t: i * 10, p: 0.5 }));
  const zigzag = { ...gesture(), strokes: [{ points }] };
  const unusable = await save(demo, zigzag);
  assert.equal(unusable.status, 422);
  assert.equal(unusable.json.error, 'unusable');
  assert.match(unusable.json.message, /^Ce geste n'a pas pu être modélisé : .* Réessaie en signant plus posément\.$/);
  assert.deepEqual((await demo.getJson('/api/signature')).signatures, []);
});

test('saves are counted, and erasing everything starts the count again', async () => {
  await demo.delete('/api/signature');
  const refused = { ...gesture(), version: 2 };
  const statuses = [];
  for (let save = 0; save < 31; save += 1) statuses.push((await demo.post('/api/signature', { json: refused })).status);
  assert.deepEqual(statuses, [...Array(30).fill(422), 429]);
  assert.equal((await demo.post('/api/signature', { json: refused })).text, "Trop d'enregistrements d'affilée.");
  await demo.delete('/api/signature');
  assert.equal((await demo.post('/api/signature', { json: refused })).status, 422);
  await demo.delete('/api/signature');
});

test('without a key nothing is sealed, so nothing is saved', async () => {
  const { host: keyless } = await useKova({ school, env: { KOVA_SIGNATURE_USERS: '*' } });
  const student = await keyless.signIn('demo');
  const refused = await save(student, gesture());
  assert.equal(refused.status, 503);
  assert.equal(refused.json.error, 'no_key');
  assert.match(refused.json.message, /^Cette instance ne sait pas chiffrer les signatures/);
  assert.deepEqual((await student.getJson('/api/signature')).stored, false);
});
