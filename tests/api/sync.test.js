import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { once } from 'node:events';
import { readFileSync } from 'node:fs';
import { connect } from 'node:net';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { until, useKova } from '../support/kova.js';

const { school, redis, host } = await useKova({ shared: true, redis: true });
const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const fourHundredDays = 400 * 24 * 3600;

const heading = (code) => `<tr><td class="a136c">Evaluation ${code} - Unité</td></tr>`;
const evaluation = (grade) =>
  `<tr><td class="a145c">Examen<td>1<td class="a153c">2<td class="a157c">${grade}</td></tr>`;
const report = (rows) => `<html><body>RELEVE DE NOTES PROVISOIRE Camille Etudiant<table>${rows}</table></body></html>`;
// Rows inside rows, each of whose cells holds the rest of the page, then a long table of as many units as a report
// may hold, among rows that hold no grade: 6.1 MB.
const remark = '<tr><td class="a140c">Remarque du jury<td><td><td></td></tr>'.repeat(510);
const hugeReport = report(
  `${heading('ENT110')}${'<tr><td class="a145c">x<td><td class="a153c">1<td class="a157c"><table>'.repeat(500)}` +
    Array.from({ length: 199 }, (_, index) => heading(`U${index}`) + evaluation('10') + remark).join(''),
);

const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
/** What the host has spent on the processors itself, and what its children that it has waited for have, in seconds. */
function processorSeconds() {
  const fields = readFileSync(`/proc/${host.pid}/stat`, 'utf8').split(') ')[1].split(' ').map(Number);
  return { own: (fields[11] + fields[12]) / ticksPerSecond, children: (fields[13] + fields[14]) / ticksPerSecond };
}
/** The host's children reading a posted report now; its page readers are left out. */
const reportReaders = () => host.childrenWith('--read-grade-report').length;

/** A browser that has visited /sync, with the token of its bookmarklet. */
async function visitor(headers, browser = host.student()) {
  const page = await browser.get('/sync', { headers });
  assert.equal(page.status, 200, page.text);
  const escaped = /href="(javascript:[^"]*)"/.exec(page.text)[1];
  const link = escaped.replace(/&#(\d+);/g, (_, code) => String.fromCharCode(code)).replaceAll('&amp;', '&');
  const token = browser.cookies.get('kova_sync');
  return { browser, page, link, token };
}

/** Posts as the bookmarklet does, from `client`'s address, by default one of its own. */
const ingest = (json, client = host.student()) =>
  client.post('/api/sync/ingest', { body: JSON.stringify(json), headers: { 'content-type': 'text/plain' } });

test('a browser keeps its token, which its bookmarklet carries to this server', async () => {
  const { browser, page, link, token } = await visitor({ host: '127.0.0.1:3000' });
  assert.match(token, uuid);
  assert.match(
    page.headers['set-cookie'][0],
    /^kova_sync=[-0-9a-f]{36}; Path=\/; HttpOnly; Secure; SameSite=Lax; Max-Age=34560000$/,
  );
  assert.equal(page.headers['cache-control'], 'no-store, must-revalidate');
  assert.ok(link.includes(`s.src='https://127.0.0.1:3000/static/sync-bookmarklet.js?t=${token}&_='+Date.now()`), link);
  assert.match(page.text, /uniquement sur veld\.norvane\.example,/);

  await redis.command('EXPIRE', `sync:${token}`, 60);
  const again = await browser.get('/sync');
  assert.ok(again.text.includes(`?t=${token}&`));
  assert.ok((await redis.command('TTL', `sync:${token}`)) > fourHundredDays - 60);
});

test('neither a cookie nor a Host header can put its own text into the link', async () => {
  for (const cookie of ['kova_sync=', "kova_sync=x');alert(1);('", `kova_sync=${'A'.repeat(36)}`]) {
    const { link, token } = await visitor({ cookie, host: "evil.example/');alert(1);('" });
    assert.match(token, uuid);
    assert.ok(
      link.startsWith(
        `javascript:(function(){var s=document.createElement('script');s.src='http://127.0.0.1:0/static/`,
      ),
      link,
    );
  }
  assert.equal(await redis.command('EXISTS', 'sync:'), 0);
});

test('posted grades are kept under the token, and only a known token may post them', async () => {
  const { browser, token } = await visitor();
  assert.equal((await browser.get('/api/sync/grades')).status, 204);
  assert.equal((await host.student().get('/api/sync/grades')).status, 401);

  const refusals = [
    [{ token: '00000000-0000-4000-8000-000000000000', grades_html: report('') }, 403, 'unknown token'],
    [{ token: '' }, 403, 'unknown token'],
    [{ token: 42 }, 400, 'bad json'],
    [{ token, token2: 1, name: 1 }, 400, 'bad json'],
  ];
  for (const [body, status, text] of refusals) {
    const answer = await ingest(body);
    assert.deepEqual([answer.status, answer.text, answer.headers['access-control-allow-origin']], [status, text, '*']);
  }

  assert.equal((await ingest({ token })).status, 204);
  assert.equal(await redis.command('EXISTS', `syncgrades:${token}`, `syncmeta:${token}`), 0);

  const posted = await ingest({
    token,
    user_id: '42',
    name: '',
    grades_html: report(heading('ENT210') + evaluation('14,5')),
  });
  assert.equal(posted.status, 204);
  const grades = await browser.getJson('/api/sync/grades');
  assert.deepEqual(
    grades.ues.map(({ ue_code: code, letter_grade: letter, ects }) => [code, letter, ects]),
    [['ENT210', 'B', 8]],
  );
  assert.equal(grades.student_name, 'Camille');
  assert.deepEqual(JSON.parse(await redis.command('GET', `syncmeta:${token}`)), { name: '', user_id: '42' });
});

test('a page nested beyond reason is refused and leaves the stored grades, a huge one is read', async () => {
  const { browser, token } = await visitor();
  assert.equal((await ingest({ token, grades_html: report(heading('ENT210') + evaluation('12')) })).status, 204);

  const deep = report('<table><tr><td>'.repeat(20_000));
  const refused = await ingest({ token, grades_html: deep });
  assert.equal(refused.status, 400);
  assert.equal((await browser.getJson('/api/sync/grades')).ues[0].ue_code, 'ENT210');

  const huge = await ingest({ token, grades_html: hugeReport });
  assert.equal(huge.status, 204, huge.text);
  assert.equal((await browser.getJson('/api/sync/grades')).ues.length, 200);
});

// Each of these once kept a core busy for 19 s to over a minute. The child that reads a posted page is killed once it
// has spent its processor time, 2.5 s in a release build and ten times that under a sanitizer, which bounds what any
// such page costs; the host itself does next to nothing meanwhile.
test("a stranger's pages contrived to be slow are refused, at little cost to the host", {
  timeout: 300_000,
}, async (t) => {
  const { token } = await visitor();
  const attributes = Array.from({ length: 60_000 }, (_, index) => `a${index}`).join(' ');
  const pages = {
    'deep text under bold, behind a comment that ends oddly': `<!----!>${'<div>'.repeat(100_000)}<b>${'x'.repeat(512 << 10)}`,
    'a paragraph of 60,000 attributes': `<p ${attributes}>`,
  };
  const outcomes = {};
  for (const [name, page] of Object.entries(pages)) {
    const before = processorSeconds();
    const answer = await ingest({ token, grades_html: page });
    const after = processorSeconds();
    const own = after.own - before.own;
    const children = after.children - before.children;
    t.diagnostic(
      `${name}: ${answer.status} after ${own.toFixed(2)} s of the host's time, ${children.toFixed(2)} s of its child's`,
    );
    outcomes[name] = [
      answer.status,
      answer.text,
      own < 2 ? 'host under 2 s' : `host ${own.toFixed(1)} s`,
      children < 27 ? 'child within its allowance' : `child ${children.toFixed(1)} s`,
    ];
  }
  const refused = [400, 'unreadable grades_html', 'host under 2 s', 'child within its allowance'];
  assert.deepEqual(outcomes, Object.fromEntries(Object.keys(pages).map((name) => [name, refused])));
});

test('posted pages are read two at a time across the server, and the others are asked back shortly', async (t) => {
  const { token } = await visitor();
  let most = 0;
  let posting = true;
  const watching = (async () => {
    while (posting) {
      most = Math.max(most, reportReaders());
      await sleep(2);
    }
  })();
  const answers = await Promise.all(Array.from({ length: 16 }, () => ingest({ token, grades_html: hugeReport })));
  posting = false;
  await watching;

  const kinds = answers.map((answer) =>
    answer.status === 503
      ? `${answer.status} ${answer.text}, retry after ${answer.headers['retry-after']}`
      : `${answer.status}`,
  );
  t.diagnostic(kinds.join('; '));
  assert.ok(kinds.includes('204'));
  for (const kind of kinds) assert.ok(['204', '503 busy, retry shortly, retry after 5'].includes(kind), kind);
  assert.ok(most <= 2, `${most} readers at once`);
});

test('a post over a bound is refused, says why and leaves what was stored', async () => {
  const { browser, token } = await visitor();
  const real = {
    token,
    name: 'Camille Étudiant',
    user_id: '42',
    grades_html: report(heading('ENT210') + evaluation('12')),
  };
  assert.equal((await ingest(real)).status, 204);

  // Distinct resit codes: each is a unit of its own, so that the page holds far more than any report.
  const resits = Array.from({ length: 75_000 }, (_, index) => `<tr><td class=a136c>Rattrapage R${index}<i>`).join('');
  const refusals = {
    'a name of 257 bytes': { ...real, name: `${'é'.repeat(128)}x` },
    'a user id of 65 bytes': { ...real, user_id: '4'.repeat(65) },
    '201 units': {
      ...real,
      grades_html: report(Array.from({ length: 201 }, (_, index) => heading(`U${index}`)).join('')),
    },
    'one unit with 3,000 evaluations': {
      ...real,
      grades_html: report(heading('ENT210') + evaluation('12').repeat(3000)),
    },
    '75,000 resit headings of distinct codes': { ...real, grades_html: report(resits) },
  };
  const outcomes = {};
  for (const [name, body] of Object.entries(refusals)) {
    const answer = await ingest(body);
    outcomes[name] = [answer.status, answer.text, answer.headers['access-control-allow-origin']];
  }
  assert.deepEqual(outcomes, {
    'a name of 257 bytes': [413, 'name or user_id too long', '*'],
    'a user id of 65 bytes': [413, 'name or user_id too long', '*'],
    '201 units': [413, 'too many grades', '*'],
    'one unit with 3,000 evaluations': [413, 'too many grades', '*'],
    '75,000 resit headings of distinct codes': [413, 'too many grades', '*'],
  });
  assert.deepEqual(
    (await browser.getJson('/api/sync/grades')).ues.map(({ ue_code: code }) => code),
    ['ENT210'],
  );
  assert.deepEqual(JSON.parse(await redis.command('GET', `syncmeta:${token}`)), { name: real.name, user_id: '42' });

  const maxima = { ...real, name: 'é'.repeat(128), user_id: '4'.repeat(64) };
  assert.equal((await ingest(maxima)).status, 204);
});

/** Sends the head of a post whose body never comes. */
function postHead(address, { length = 4096, expect } = {}) {
  const { hostname, port } = new URL(host.url);
  const socket = connect({ host: hostname, port });
  const expectation = expect ? `expect: ${expect}\r\n` : '';
  socket.write(
    `POST /api/sync/ingest HTTP/1.1\r\nhost: ${hostname}\r\nx-forwarded-for: ${address}\r\n` +
      `content-type: text/plain\r\ncontent-length: ${length}\r\n${expectation}\r\n`,
  );
  return socket;
}

/** A post that the server has taken on, and waits for the body of. */
async function heldPost(address) {
  const socket = postHead(address, { expect: '100-continue' });
  const [first] = await once(socket, 'data');
  assert.match(first.toString(), /^HTTP\/1.1 100 /);
  return socket;
}

/** The answer to a post whose body never comes. */
function headOnly(address, length = 4096) {
  const socket = postHead(address, { length });
  const answer = (async () => {
    const chunks = [];
    for await (const chunk of socket) chunks.push(chunk);
    const [head, text] = Buffer.concat(chunks).toString().split('\r\n\r\n');
    const [statusLine, ...lines] = head.split('\r\n');
    const headers = Object.fromEntries(
      lines.map((line) => line.split(/: */).map((part, index) => (index ? part : part.toLowerCase()))),
    );
    return { status: Number(statusLine.split(' ')[1]), headers, text };
  })();
  return { socket, answer };
}

test('one address has two posts under way at most, and a third is refused before its body is read', async () => {
  const address = '198.51.100.20';
  const held = [await heldPost(address), await heldPost(address)];
  const { socket, answer } = headOnly(address);
  const third = await answer;
  socket.destroy();
  assert.deepEqual(
    [third.status, third.text, third.headers['retry-after'], third.headers['access-control-allow-origin']],
    [429, 'too many posts at once', '5', '*'],
  );
  assert.equal(third.headers['access-control-expose-headers'], 'Retry-After');

  const { token } = await visitor();
  const elsewhere = await ingest({ token, grades_html: report(heading('ENT210') + evaluation('12')) });
  assert.equal(elsewhere.status, 204, 'another address is served meanwhile');
  for (const post of held) post.destroy();

  const tooLarge = headOnly('198.51.100.21', 17 << 20);
  assert.equal((await tooLarge.answer).status, 413, 'a body larger than any post may be is refused unread');
  tooLarge.socket.destroy();
});

/** Strangers who post `page` again and again, each from its address, until `stop` is called. */
async function strangers(addresses, page) {
  let looping = true;
  const answers = [];
  const loop = async (client, token) => {
    while (looping) {
      const { status } = await ingest({ token, grades_html: page }, client);
      answers.push(status);
      // Refused at once, it would be asking again faster than the server could hang up.
      if (status === 429) await sleep(20);
    }
  };
  const clients = addresses.map((address) => host.student({ address }));
  const tokens = await Promise.all(clients.map(async (client) => (await visitor({}, client)).token));
  const loops = clients.map((client, index) => loop(client, tokens[index]));
  return {
    answers,
    async stop() {
      looping = false;
      await Promise.all(loops);
    },
  };
}

// Costly enough to keep a place for a while in every build.
const costlyPage = '<table>x'.repeat(200_000);

test("strangers who loop posts, at one address or at many, do not keep a student's post out", {
  timeout: 600_000,
}, async (t) => {
  const { browser, token } = await visitor();
  const sixAddresses = Array.from({ length: 6 }, (_, index) => `203.0.113.${index + 10}`);
  const crowds = { 'four at one address': Array(4).fill('203.0.113.1'), 'six at six addresses': sixAddresses };
  const outcomes = {};
  for (const [name, addresses] of Object.entries(crowds)) {
    const crowd = await strangers(addresses, costlyPage);
    // Both places are taken before the student posts.
    await until(() => crowd.answers.length >= addresses.length);
    const student = [];
    for (let post = 0; post < 3; post += 1) {
      const answer = await ingest({ token, grades_html: report(heading(`ENT21${post}`) + evaluation('12')) });
      student.push(answer.status === 503 ? `503 ${answer.headers['retry-after']}` : answer.status);
    }
    await crowd.stop();
    t.diagnostic(`${name}: the strangers were answered ${crowd.answers.join(' ')}`);
    outcomes[name] = student;
  }
  assert.deepEqual(outcomes, { 'four at one address': [204, 204, 204], 'six at six addresses': [204, 204, 204] });
  assert.equal((await browser.getJson('/api/sync/grades')).ues[0].ue_code, 'ENT212');
});

test('new tokens are limited by address, and a returning browser keeps its own', async () => {
  const address = '198.51.100.30';
  const first = await visitor({}, host.student({ address }));
  for (let visit = 1; visit < 20; visit += 1) await visitor({}, host.student({ address }));

  const refused = await host.student({ address }).get('/sync');
  assert.deepEqual(
    [refused.status, refused.text, refused.headers['retry-after'], refused.headers['set-cookie']],
    [429, 'Trop de nouvelles synchros depuis cette adresse : réessaie dans une minute.', '60', undefined],
  );
  const again = await first.browser.get('/sync');
  assert.equal(again.status, 200, 'a browser that has its cookie takes no new token');
  assert.ok(again.text.includes(`?t=${first.token}&`));
  assert.equal((await host.student({ address: '198.51.100.31' }).get('/sync')).status, 200);
});

test('the desktop offers the page, which then finds nothing to show', async (t) => {
  const { host: desktop } = await useKova({ school }, t);
  const browser = desktop.student();
  assert.equal((await browser.get('/sync')).status, 200);
  assert.equal((await browser.get('/api/sync/grades')).status, 404);
  assert.equal((await browser.post('/api/sync/ingest', { body: '{}' })).status, 404);
});
