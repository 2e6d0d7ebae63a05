// The host's resident memory once a student has all that it keeps for them, then over a long loop of whole journeys,
// in which it must settle rather than grow; and that of a shared host on Redis under a steady load of many students,
// which must stay flat. KOVA_MEMORY_LOOP_SECONDS shortens the loops for a trial; the figures to report are those of
// the ten minutes (five for the shared host).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { setTimeout } from 'node:timers/promises';
import { until, useKova } from '../../tests/support/kova.js';
import { loopingPulses, pulseCapture } from '../../tests/support/signatures.js';
import { mondayOf, today } from '../school/world/dates.js';

const loopSeconds = Number(process.env.KOVA_MEMORY_LOOP_SECONDS ?? 600);
const yardstickMiB = 80;
const scanPatienceMs = 20 * 60_000;
const terms = ['martin', 'dubois', 'le'];
const sharedLoopSeconds = loopSeconds / 2;
// Within the sign-in limit of one address.
const sharedStudents = 8;
// Each request comes on a connection of its own, and so on a new thread of the host: the allocator sees many threads.
const sharedClients = 96;
const warmUpSeconds = 30;
const roundSeconds = 10;
// Between two rounds: longer than the host waits before it gives back what a round took.
const pauseSeconds = 2;

/** The resident memory of a running process, in MiB. */
function residentMiB(pid) {
  const [, kib] = /^VmRSS:\s*(\d+) kB$/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  return Number(kib) / 1024;
}

/** Succeeds with its body unless the answer is not one of `statuses`. */
async function read(student, path, statuses = [200]) {
  const answer = await student.get(path);
  assert.ok(statuses.includes(answer.status), `GET ${path} answered ${answer.status}: ${answer.text.slice(0, 300)}`);
  return answer;
}

/** The student's current sheet, signed: the heaviest answer that KOVA makes. */
async function signedWeek(student) {
  const { weeks } = await student.getJson('/api/emargement/weeks');
  return read(student, `/api/emargement/${weeks[0].key}.xlsx?signer=1`);
}

/**
 * Waits until the year of `student`'s group is scanned and the details of its events are read: one request every half
 * second, minutes on end, in which the stored year grows and so does every answer made from it. The scan gives way to
 * the student's own requests: asking seldom lets it go on.
 */
async function scanEnded(host, student) {
  await student.get('/api/emargement/weeks');
  await host.logged('Year scan for group 7:');
  await until(async () => {
    await setTimeout(2000);
    return (await student.getJson('/api/scan/status')).phase === 'idle';
  }, scanPatienceMs);
}

/** Signs in, then has the year scanned, the directory stored and a week signed, each waited for to its end. */
async function settle(host) {
  const demo = await host.signIn('demo');
  await scanEnded(host, demo);

  await demo.get('/api/annuaire/search');
  await host.logged('directory scan finished');
  await until(async () => (await demo.getJson(`/api/annuaire/search?q=${terms[0]}`)).complete);

  const saved = await demo.post('/api/signature', { json: pulseCapture(loopingPulses(8, 0.15)) });
  assert.equal(saved.status, 200, saved.text);
  await signedWeek(demo);
  return demo;
}

/** The students of the shared host, signed in, once their year is scanned. */
async function sharedStudentsSettled(host) {
  const students = [];
  for (let index = 0; index < sharedStudents; index++) students.push(await host.signIn('demo'));
  await scanEnded(host, students[0]);
  return students;
}

/** What a student does in a sitting, from the sign-in to the sign-out. */
async function journey(host) {
  const student = await host.signIn('demo');
  await student.getJson(`/api/planning/events?date=${mondayOf(today())}`);
  await student.getJson('/api/grades');
  for (const term of terms) await student.getJson(`/api/annuaire/search?q=${term}`);
  await read(student, '/api/profile', [200, 202]);
  await student.getJson(`/api/rooms/free?date=${today()}&time=1000`);
  await student.getJson('/api/stats');
  await signedWeek(student);
  await read(student, '/auth/logout', [303]);
}

/** The host's resident memory now and after each `step` until `seconds` have gone, as { at, mib } in seconds and MiB. */
async function residentSamples(pid, seconds, step) {
  const start = performance.now();
  const samples = [{ at: 0, mib: residentMiB(pid) }];
  while (samples.at(-1).at < seconds) {
    await step();
    samples.push({ at: (performance.now() - start) / 1000, mib: residentMiB(pid) });
  }
  return samples;
}

/** The rise over `samples`' span of the straight line that fits them best, from { at, mib } in seconds and MiB. */
function fittedRise(samples) {
  const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;
  const [at, mib] = [mean(samples.map((sample) => sample.at)), mean(samples.map((sample) => sample.mib))];
  const covariance = mean(samples.map((sample) => (sample.at - at) * (sample.mib - mib)));
  const variance = mean(samples.map((sample) => (sample.at - at) ** 2));
  return (covariance / variance) * (samples.at(-1).at - samples[0].at);
}

/** A signed-in student's most frequent reads, one after the other until `endsAt`. */
async function keepReading(student, endsAt) {
  const paths = [`/api/planning/events?date=${mondayOf(today())}`, '/api/whoami', '/api/grades', '/api/stats'];
  for (let turn = 0; performance.now() < endsAt; turn++) await read(student, paths[turn % paths.length]);
}

/**
 * Samples of { at, mib } of a shared host, while many students read what they read most. Each is taken between two
 * rounds of reading, a moment after every answer is out: while they are in flight their buffers swing it by tens of
 * MiB, and the host gives back what they took once its requests pause. What counts is what it keeps.
 */
async function sharedLoadSamples(host, students) {
  const round = (seconds) => {
    const endsAt = performance.now() + seconds * 1000;
    return Promise.all(
      Array.from({ length: sharedClients }, (_, index) => keepReading(students[index % sharedStudents], endsAt)),
    );
  };
  // The caches fill and the allocator takes what such a load needs, which is not what is measured.
  await round(warmUpSeconds);

  return residentSamples(host.pid, sharedLoopSeconds, async () => {
    await round(roundSeconds);
    await setTimeout(pauseSeconds * 1000);
  });
}

export default async function* (run) {
  const { host: sharedHost } = await useKova({ shared: true, redis: true }, run);
  const signatureSettings = { KOVA_SIGNATURE_USERS: '42', KOVA_SIGNATURE_KEY: 'cd'.repeat(32) };
  const { host } = await useKova({ env: signatureSettings }, run);
  // Both scans take minutes, and they wait on the school rather than on a processor: they go on side by side.
  const [students] = await Promise.all([sharedStudentsSettled(sharedHost), settle(host)]);
  const settledMiB = residentMiB(host.pid);

  const shared = await sharedLoadSamples(sharedHost, students);
  yield {
    title: `Resident memory of a shared host after ${sharedLoopSeconds / 60} minutes of ${sharedClients} clients reading`,
    measured: shared.at(-1).mib,
    yardstick: shared[0].mib,
    against: 'that when the load began',
    unit: 'MiB',
    atMost: 1.1,
  };
  yield {
    title: "The rise of the line that fits the shared host's resident memory over the second half of its loop",
    measured: fittedRise(shared.filter(({ at }) => at >= shared.at(-1).at / 2)),
    yardstick: shared[0].mib,
    against: 'the resident memory when the load began',
    unit: 'MiB',
    atMost: 0.02,
  };

  yield {
    title: 'Resident memory with a year scanned, the directory stored and a week signed',
    measured: settledMiB,
    yardstick: yardstickMiB,
    against: 'the bound',
    unit: 'MiB',
    atMost: 1,
  };

  await journey(host);
  const samples = await residentSamples(host.pid, loopSeconds, () => journey(host));
  yield {
    title: `Resident memory after ${loopSeconds / 60} minutes of journeys (${samples.length - 1} of them)`,
    measured: samples.at(-1).mib,
    yardstick: samples[0].mib,
    against: 'that after the first journey',
    unit: 'MiB',
    // Past the first journey every cache holds what a journey puts in it, and the allocator has the pools it needs;
    // what is left is the allocator's own shifting, a few MiB at most, where a journey's leak would be hundreds.
    atMost: 1.1,
  };
  const secondHalf = samples.filter(({ at }) => at >= samples.at(-1).at / 2);
  yield {
    title: 'The rise of the line that fits the resident memory over the second half of the loop',
    measured: fittedRise(secondHalf),
    yardstick: samples[0].mib,
    against: 'the resident memory after the first journey',
    unit: 'MiB',
    atMost: 0.02,
  };
}
