import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { beforeEach, test } from 'node:test';
import { startHost } from '../support/host.js';
import { own, useKova } from '../support/kova.js';
import { temporaryFolder } from '../support/program.js';

const fichesRoot = temporaryFolder();
const { school, redis, host } = await useKova({ shared: true, redis: true, env: { FICHES_ROOT: fichesRoot } });
// A second server on the same Redis and folder, as behind a load balancer.
const twin = own(await startHost({ shared: true, school, redis, env: { FICHES_ROOT: fichesRoot } }));

beforeEach(() => redis.command('FLUSHALL'));

const boundary = 'kova-test-boundary';
const pdf = (text) => Buffer.from(`%PDF-1.4\n${text}\n%%EOF`);

/** A multipart body of `parts`, each { name, content, type?, filename? }. */
function multipart(parts, { end = true } = {}) {
  const pieces = parts.flatMap(({ name, content, type, filename }) => {
    const disposition = `form-data; name="${name}"${filename ? `; filename="${filename}"` : ''}`;
    const head = `--${boundary}\r\nContent-Disposition: ${disposition}\r\n${type ? `Content-Type: ${type}\r\n` : ''}\r\n`;
    return [Buffer.from(head), Buffer.from(content), Buffer.from('\r\n')];
  });
  return Buffer.concat([...pieces, Buffer.from(end ? `--${boundary}--\r\n` : '')]);
}

function upload(student, code, parts, options) {
  return student.post(`/api/fiches/ue/${encodeURIComponent(code)}`, {
    body: multipart(parts, options),
    headers: { 'content-type': `multipart/form-data; boundary=${boundary}` },
  });
}

const sheet = (title, content, extra = {}) => [
  { name: 'title', content: title },
  { name: 'file', content, type: 'image/png', filename: 'notes.png', ...extra },
];

const storedFiles = () => readdirSync(fichesRoot, { recursive: true, withFileTypes: true }).filter((e) => e.isFile());

async function uploaded(student, code, title, content) {
  const answer = await upload(student, code, sheet(title, content));
  assert.equal(answer.status, 200, answer.text);
  return answer.json;
}

test('a sheet is uploaded, listed, downloaded, flagged and deleted', async () => {
  const [demo, demo2, admin] = await Promise.all(['demo', 'demo2', 'admin'].map((login) => host.signIn(login)));
  const bytes = pdf('Cours de réseaux');
  const fiche = await uploaded(demo, ' inf-110 ', 'Résumé\tdu cours', bytes);
  // The declared type and the file name count for nothing.
  assert.deepEqual(
    { ...fiche, id: undefined, upload_ts: undefined },
    {
      id: undefined,
      ue_code: 'INF-110',
      uploader_id: '42',
      title: 'Résumédu cours',
      mime: 'application/pdf',
      size: bytes.length,
      sha256: createHash('sha256').update(bytes).digest('hex'),
      upload_ts: undefined,
    },
  );
  const file = storedFiles();
  assert.equal(file.length, 1);
  assert.deepEqual(readFileSync(`${file[0].parentPath}/${file[0].name}`), bytes);

  const listed = await demo2.getJson('/api/fiches/ue/inf-110');
  assert.deepEqual(listed, [
    {
      id: fiche.id,
      ue_code: 'INF-110',
      title: fiche.title,
      mime: 'application/pdf',
      size: bytes.length,
      upload_ts: fiche.upload_ts,
      flags: 0,
      mine: false,
    },
  ]);

  // Whoever uploads the same bytes again learns no more than the listing tells: not who shared them first.
  assert.deepEqual(await uploaded(demo2, 'INF-120', 'Autre titre', bytes), listed[0]);

  const download = await demo2.get(`/api/fiches/${fiche.id}`);
  assert.equal(download.status, 200);
  assert.deepEqual(download.bytes, bytes);
  assert.equal(download.headers['content-type'], 'application/pdf');
  assert.equal(download.headers['content-disposition'], `inline; filename="${fiche.id}.pdf"`);
  assert.equal(download.headers['cache-control'], 'private, max-age=86400');

  assert.deepEqual((await demo2.post(`/api/fiches/${fiche.id}/flag`)).json, { newly_flagged: true });
  assert.deepEqual((await demo2.post(`/api/fiches/${fiche.id}/flag`)).json, { newly_flagged: false });
  assert.equal((await demo.getJson('/api/fiches/ue/INF-110'))[0].flags, 1);

  assert.equal((await demo2.delete(`/api/fiches/${fiche.id}`)).status, 403);
  assert.equal((await admin.delete(`/api/fiches/${fiche.id}`)).status, 204);
  assert.deepEqual(storedFiles(), []);
  for (const [method, path] of [
    ['delete', ''],
    ['get', ''],
    ['post', '/flag'],
  ]) {
    assert.equal((await demo[method](`/api/fiches/${fiche.id}${path}`)).status, 404, method + path);
  }
  assert.deepEqual(await demo.getJson('/api/fiches/ue/INF-110'), []);
});

test('bad uploads are refused and leave nothing on disk', async () => {
  const demo = await host.signIn('demo');
  const big = Buffer.alloc(30 * 1024 * 1024 + 1, 'a');
  pdf('').copy(big);
  const refusals = [
    [sheet('Titre', Buffer.from('GIF89a')), 400, 'Format non supporté (PDF, PNG, JPEG, WEBP uniquement)'],
    [sheet('Titre', Buffer.alloc(0)), 400, 'Format non supporté (PDF, PNG, JPEG, WEBP uniquement)'],
    [sheet(' \t ', pdf('a')), 400, 'Titre manquant ou invalide'],
    [
      [
        { name: 'Title', content: 'T' },
        { name: 'File', content: pdf('a') },
      ],
      400,
      'Titre manquant ou invalide',
    ],
    [[{ name: 'title', content: 'Titre' }], 400, 'Fichier manquant'],
    [sheet('Titre', big), 413, 'Fichier trop gros'],
  ];
  for (const [parts, status, text] of refusals) {
    const answer = await upload(demo, 'INF110', parts);
    assert.deepEqual([answer.status, answer.text], [status, text]);
  }
  // The body breaks off inside the file, or holds no part at all.
  const cut = await upload(demo, 'INF110', sheet('Titre', pdf('a')), { end: false });
  assert.deepEqual([cut.status, cut.text], [400, 'file: Error parsing `multipart/form-data` request']);
  const noPart = await demo.post('/api/fiches/ue/INF110', {
    body: 'nothing here',
    headers: { 'content-type': `multipart/form-data; boundary=${boundary}` },
  });
  assert.deepEqual([noPart.status, noPart.text], [400, 'multipart: Error parsing `multipart/form-data` request']);
  const plain = await demo.post('/api/fiches/ue/INF110', { json: { title: 'Titre' } });
  assert.equal(plain.status, 400);
  assert.deepEqual(storedFiles(), []);

  // Every attempt past the session and the code counts: eight so far, and ten are allowed.
  for (const content of ['a', 'b'])
    assert.equal((await upload(demo, 'INF110', sheet('Titre', pdf(content)))).status, 200);
  const spent = await upload(demo, 'INF110', sheet('Titre', pdf('c')));
  assert.deepEqual([spent.status, spent.text], [429, "Trop d'uploads aujourd'hui."]);
});

test('a title is decoded by its own charset or byte-order mark', async () => {
  const demo = await host.signIn('demo');
  const titles = [
    [Buffer.from('Économie', 'latin1'), 'text/plain; charset=iso-8859-1'],
    [Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('Économie', 'utf16le')]), 'text/plain; charset=utf-8'],
    [Buffer.from('\u00c9conomie'), undefined],
  ];
  for (const [index, [content, type]] of titles.entries()) {
    const parts = [
      { name: 'title', content, type },
      { name: 'file', content: pdf(String(index)) },
    ];
    const answer = await upload(demo, 'ECO101', parts);
    assert.equal(answer.json.title, 'Économie', type);
  }
});

test('a 30 MiB sheet is held in memory at most twice', async () => {
  const demo = await host.signIn('demo');
  const peak = () => Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${host.pid}/status`, 'utf8'))[1]) * 1024;
  const size = 30 * 1024 * 1024;
  const bytes = Buffer.alloc(size, 'x');
  pdf('').copy(bytes);
  const before = peak();
  const answer = await upload(demo, 'BIG100', sheet('Gros', bytes));
  assert.equal(answer.status, 200, answer.text);
  assert.equal(answer.json.size, size);
  const grown = peak() - before;
  assert.ok(grown < 2.5 * size, `the peak grew by ${(grown / size).toFixed(2)} times the file`);
});

test('two servers on one Redis and one folder act as one', async () => {
  const demo = await host.signIn('demo');
  // The session made on one server works on the other, with its CSRF token.
  const onTwin = twin.student();
  onTwin.cookies = demo.cookies;
  const fiche = await uploaded(onTwin, 'NET200', 'Réseaux', pdf('twin'));
  assert.deepEqual((await demo.get(`/api/fiches/${fiche.id}`)).bytes, pdf('twin'));

  // Uploads and flags are counted together.
  for (let i = 0; i < 9; i += 1) await upload(i % 2 ? demo : onTwin, 'NET200', sheet('T', pdf(`n${i}`)));
  assert.equal((await upload(demo, 'NET200', sheet('T', pdf('over')))).status, 429);
  const [demo2, admin] = await Promise.all([twin.signIn('demo2'), host.signIn('admin')]);
  assert.deepEqual((await demo2.post(`/api/fiches/${fiche.id}/flag`)).json, { newly_flagged: true });
  const sameUser = host.student();
  sameUser.cookies = demo2.cookies;
  assert.deepEqual((await sameUser.post(`/api/fiches/${fiche.id}/flag`)).json, { newly_flagged: false });
  await admin.post(`/api/fiches/${fiche.id}/flag`);
  assert.equal((await demo.getJson('/api/fiches/ue/NET200')).find(({ id }) => id === fiche.id).flags, 2);
});

test('a server killed after it answered loses nothing', async (t) => {
  const { host: doomed } = await useKova({ shared: true, school, redis, env: { FICHES_ROOT: fichesRoot } }, t);
  const demo = await doomed.signIn('demo');
  const fiche = await uploaded(demo, 'SYS300', 'Systèmes', pdf('kept'));
  await doomed.kill();
  const survivor = host.student();
  survivor.cookies = demo.cookies;
  assert.deepEqual((await survivor.get(`/api/fiches/${fiche.id}`)).bytes, pdf('kept'));
  assert.equal((await survivor.getJson('/api/fiches/ue/SYS300'))[0].id, fiche.id);
});
