// Students who use one host at the same moment: each must get their own answers, whatever the threads do. Under the
// thread sanitizer (scripts/test tsan) this is also what shows a race between them.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { addDays, mondayOf, today } from '../../tools/school/world/dates.js';
import { weekOfStudent } from '../../tools/school/world/events.js';
import { reportOf } from '../../tools/school/world/grades.js';
import { accounts } from '../../tools/school/world/people.js';
import { useKova } from '../support/kova.js';

const mondays = [-1, 0, 1, 2].map((weeks) => addDays(mondayOf(today()), 7 * weeks));
const ids = (events) => events.map(({ id }) => id).toSorted();

/** Signs in, then asks for weeks, details, grades and a ping all at once, and gives what came back. */
async function busyDay(host, login) {
  const student = await host.signIn(login);
  const [weeks, grades, whoami, ping] = await Promise.all([
    Promise.all(mondays.map((monday) => student.getJson(`/api/planning/events?date=${monday}`))),
    student.getJson('/api/grades'),
    student.getJson('/api/whoami'),
    student.post('/api/session/ping'),
  ]);
  const asked = weeks.flatMap(({ events }) => events.slice(0, 2)).map(({ id, date }) => ({ id, date }));
  const [details, batch] = await Promise.all([
    Promise.all(asked.map(({ id, date }) => student.get(`/api/event/detail?id=${id}&date=${date}`))),
    student.post('/api/events/batch', { json: asked }),
  ]);
  return { login, weeks, grades, whoami, ping, details, batch, asked };
}

const hosts = { local: {}, shared: { shared: true }, 'shared on Redis': { shared: true, redis: true } };

for (const [kind, options] of Object.entries(hosts)) {
  test(`students side by side on a ${kind} host each get their own answers`, async (t) => {
    const { host } = await useKova(options, t);
    const days = await Promise.all(['demo', 'demo2', 'demo', 'demo2'].map((login) => busyDay(host, login)));

    for (const { login, weeks, grades, whoami, ping, details, batch, asked } of days) {
      const account = accounts[login];
      assert.equal(whoami.user_id, String(account.id), login);
      for (const [index, monday] of mondays.entries()) {
        assert.deepEqual(ids(weeks[index].events), ids(weekOfStudent(account, monday)), `${login} ${monday}`);
      }
      assert.deepEqual(
        grades.ues.map(({ ue_code: code }) => code).toSorted(),
        reportOf(account)
          .units.map(({ unit }) => unit.code)
          .toSorted(),
        login,
      );
      assert.equal(ping.status, 204, login);
      assert.deepEqual(
        details.map(({ status }) => status),
        asked.map(() => 200),
      );
      assert.equal(Object.keys(batch.json).length, new Set(asked.map(({ id, date }) => `${id}:${date}`)).size);
    }
  });
}
