import { useKova } from '../../tests/support/kova.js';
import { mostInFlight } from '../../tests/support/school.js';
import { addDays, mondayOf, today } from '../school/world/dates.js';
import { timed } from './figures.js';
import { againstNginx } from './load.js';

const delayMs = 50;
const detailsAtOnce = 3;
const weekPath = (weeksAhead) => `/api/planning/events?date=${addDays(mondayOf(today()), 7 * weeksAhead)}`;

/** A student with a feed, whose first week has brought the catalogue and its index into the cache. */
async function settledStudent(host) {
  const demo = await host.signIn('demo');
  await demo.getJson(weekPath(0));
  await host.logged('Built FPC fiche index');
  return demo;
}

async function cachedWeek(run) {
  const { host } = await useKova({}, run);
  const figures = await againstNginx(run, await settledStudent(host), weekPath(0), 6);
  return { title: "A cached week, with a year's feed, 6 connections", ...figures, atLeast: 0.15 };
}

async function* coldWeeks(run) {
  const { school, host } = await useKova({ delayMs }, run);
  const demo = await settledStudent(host);
  const times = [];
  for (let weeksAhead = 1; weeksAhead <= 5; weeksAhead++) {
    await school.reset();
    times.push(await timed(() => demo.getJson(weekPath(weeksAhead))));
  }

  const reads = await school.requests({ path: '/Eplug/Agenda/' });
  const rounds = 1 + Math.ceil((reads.length - 1) / detailsAtOnce);
  yield {
    title: `A cold week, with ${delayMs} ms for each answer`,
    measured: times,
    yardstick: rounds * delayMs,
    against: `its ${rounds} rounds`,
    unit: 'ms',
    atMost: 1.15,
  };
  yield {
    title: 'Connections to the portal for a cold week',
    measured: new Set(reads.map(({ connection }) => connection)).size,
    yardstick: mostInFlight(reads),
    against: 'its requests in flight',
    unit: 'at once',
    atMost: 1,
  };
}

export default async function* (run) {
  yield await cachedWeek(run);
  yield* coldWeeks(run);
}
