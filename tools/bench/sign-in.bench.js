import { useKova } from '../../tests/support/kova.js';
import { samplesOf, timed } from './figures.js';

const delayMs = 50;

// The portal's walk comes first. The hub's and Moodle's depend on it but not on each other, and they make the same
// number of requests to the sign-on hosts. Counting, not timing, keeps walks that wait for each other from hiding.
function longestChain(requests) {
  const services = requests.map(({ host, path }) => (path.includes('export-ics') ? 'locator' : host.split('.')[0]));
  const portalWalk = services.lastIndexOf('veld') + 1;
  const count = (...names) => services.slice(portalWalk).filter((service) => names.includes(service)).length;
  return portalWalk + count('wayf', 'idp', 'cas') / 2 + Math.max(count('hub'), count('moodle'));
}

export default async function* (run) {
  const { school, host } = await useKova({ delayMs }, run);
  await host.signIn('demo');
  const chain = longestChain(await school.requests());
  yield {
    title: `A sign-in, with ${delayMs} ms for each answer`,
    measured: await samplesOf(5, () => timed(() => host.signIn('demo'))),
    yardstick: chain * delayMs,
    against: `its longest chain, ${chain} requests`,
    unit: 'ms',
    atMost: 1.15,
  };
}
