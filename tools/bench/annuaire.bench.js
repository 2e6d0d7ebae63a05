import { useKova } from '../../tests/support/kova.js';
import { Visitor } from '../../tests/support/visitor.js';
import { directoryMembers, rowsPerPage } from '../school/world/directory.js';
import { requestRate } from './load.js';

const turns = 5;

const connections = 6;
const largest = 5000;
const term = 'martin';

/** `count` people with the names of the stand-in's students, as a finished scan stores them. */
function storedPeople(count) {
  const names = directoryMembers('134');
  return Array.from({ length: count }, (_, index) => ({
    id_objet: String(100_000 + index),
    name: `${names[index % names.length].firstName} ${names[index % names.length].lastName}`,
    email: '',
    group: '',
    photo_url: `/api/annuaire/photo/${100_000 + index}`,
  }));
}

/** Puts a value at the school's shared cache service, from which the host takes what it does not hold. */
async function share(school, key, value) {
  const { KOVA_CACHE_API_URL: service, KOVA_CACHE_TOKEN: token } = school.sharedCacheEnvironment;
  const answer = await new Visitor(school).visit(`${service}/c/${encodeURIComponent(key)}`, {
    method: 'PUT',
    headers: { authorization: `Bearer ${token}`, 'x-cache-ttl': '3600' },
    body: JSON.stringify(value),
  });
  if (answer.status >= 300) throw new Error(`The shared cache refused ${key}: ${answer.status}`);
}

async function* searches(run) {
  const { school, host } = await useKova({ sharedCache: true }, run);
  // Both directories look stale to the host, whose refresh must then fail rather than replace them.
  await school.fault({ path: '/Annuaire/', action: 'status' });
  await share(school, 'annuaire:134', storedPeople(largest));
  await share(school, 'annuaire:133', storedPeople(largest / 2));
  const demo = await host.signIn('demo');

  const rateOf = async (path) => {
    const answer = await demo.getJson(path);
    if (!answer.complete) throw new Error(`${path} did not answer from the stored directory`);
    return requestRate(host.url + path, demo.headers, connections);
  };
  const [whoami, whole, half] = [[], [], []];
  for (let turn = 0; turn < turns; turn++) {
    whoami.push(await requestRate(`${host.url}/api/whoami`, demo.headers, connections));
    whole.push(await rateOf(`/api/annuaire/search?dir=134&q=${term}`));
    half.push(await rateOf(`/api/annuaire/search?dir=133&q=${term}`));
  }
  yield {
    title: `A search over ${largest} stored people, ${connections} connections`,
    measured: whole,
    yardstick: whoami,
    against: '/api/whoami',
    unit: 'requests/s',
    atLeast: 0.02,
  };
  yield {
    title: `The time of a search over ${largest} people, against one over ${largest / 2}`,
    measured: half.map((rate, turn) => rate / whole[turn]),
    yardstick: 2,
    against: 'twice the time',
    unit: 'times longer',
    atMost: 1.2,
  };
}

async function* scan(run) {
  const { school, host } = await useKova({}, run);
  const demo = await host.signIn('demo');
  await school.reset();
  const first = await demo.getJson('/api/annuaire/search');
  await host.logged('directory scan finished');
  const pages = first.total_pages;
  const portal = await school.requests({ host: 'veld.norvane.example', path: '/Annuaire/' });
  // The frameset, one search, its first page, then one postback for each further page.
  const named = 4 + 2 + 1 + (pages - 1);
  yield {
    title: `Portal requests of a ${pages}-page scan (${rowsPerPage} people a page)`,
    measured: portal.length,
    yardstick: named,
    against: 'those that the scan names',
    unit: 'requests',
    atMost: 1,
  };
}

export default async function* (run) {
  yield* searches(run);
  yield* scan(run);
}
