import { request } from './http.js';
import { Program, projectPath } from './program.js';
import { until } from './until.js';

/** The running stand-in school. tools/school/README.md describes what its control address does. */
class School {
  #program;

  constructor(program, { control, environment, shared_cache: sharedCache }) {
    this.#program = program;
    this.control = control;
    this.environment = environment;
    this.sharedCacheEnvironment = sharedCache;
  }

  async #ask(method, path, json) {
    const answer = await request(this.control, path, { method, json });
    if (answer.status >= 300) throw new Error(`The school refused ${method} ${path}: ${answer.text}`);
    return answer;
  }

  /** The requests received so far: all, or those to one `host` or whose `path` holds a text in any case. */
  async requests({ host, path = '' } = {}) {
    const { json: all } = await this.#ask('GET', '/requests');
    return all.filter(
      (entry) => (!host || entry.host === host) && entry.path.toLowerCase().includes(path.toLowerCase()),
    );
  }

  /** `{ host?, path?, body?, action, status?, times? }` */
  fault(fault) {
    return this.#ask('POST', '/faults', fault);
  }

  /** The faults as they stand, each with the number of requests that it has `struck`. */
  async faults() {
    return (await this.#ask('GET', '/faults')).json;
  }

  /** Ends the faults and lets the requests that hang or wait go on. */
  clearFaults() {
    return this.#ask('DELETE', '/faults');
  }

  /** Puts `{ method?, status?, headers?, body? }` at an address of the school or under outside.example. */
  publish(url, { body = '', ...answer }) {
    return this.#ask('POST', '/answers', { url, ...answer, body_base64: Buffer.from(body).toString('base64') });
  }

  /** `{ date?, start?, end?, title?, room_id?, cancelled? }` */
  changeEvent(id, change) {
    return this.#ask('PATCH', `/events/${id}`, change);
  }

  /** Gives the account of `login` another password, which a reset takes back. */
  changePassword(login, password) {
    return this.#ask('PATCH', `/accounts/${login}`, { password });
  }

  reset() {
    return this.#ask('POST', '/reset');
  }

  async stop() {
    const status = await this.#program.stop();
    if (status !== 0 || this.#program.log) throw this.#program.failure(`complained, and ended with ${status}`);
  }
}

const secretName = /ticket|token|saml|relay|execution/i;

const cookieValues = (pairs) => pairs.map((pair) => pair.slice(pair.indexOf('=') + 1).split(';')[0]);

/**
 * Every cookie, bearer token, ticket and message in these requests to the school, and every cookie and token that
 * its answers handed out.
 */
export function secretsIn(requests) {
  return requests.flatMap(({ headers, query, body, answer_headers: answer }) => [
    ...cookieValues(headers.cookie?.split('; ') ?? []),
    ...(headers.authorization?.split(' ').slice(1) ?? []),
    ...[...Object.entries(query), ...new URLSearchParams(body)].flatMap(([name, value]) =>
      secretName.test(name) ? [value] : [],
    ),
    ...cookieValues([answer?.['set-cookie'] ?? []].flat()),
    ...[...(answer?.location ?? '').matchAll(/token=([^&#]+)/g)].map(([, token]) => decodeURIComponent(token)),
  ]);
}

/** The greatest number of these requests that the school was serving at one time. */
export function mostInFlight(requests) {
  const openAt = (time) =>
    requests.filter(({ started_ms: from, ended_ms: to }) => from <= time && time < (to ?? Infinity));
  return Math.max(0, ...requests.map(({ started_ms: time }) => openAt(time).length));
}

/**
 * Has `student` read a week, which sets their course-sheet index going: background work that reads in the gaps that
 * the student leaves. Its reads are kept waiting until the next reset, which lets them in, as a slow school takes
 * requests up late: they reach the school within the step that the reset begins, as they may on a busy machine.
 * Returns once one waits. A host builds its index once, so this is for a host that has not read a week yet.
 */
export async function holdIndexReads(school, student) {
  await school.fault({ path: 'eltFicheDyn', action: 'queue' });
  await student.get('/api/planning/events');
  // The index gives way to the student, who leaves the server alone while this waits.
  await until(async () => (await school.faults()).some(({ action, struck }) => action === 'queue' && struck > 0));
}

/** `portalName` puts the portal at that name under the school's domain in place of veld. */
export async function startSchool({ delayMs = 0, portalName = 'veld', echo } = {}) {
  const args = [projectPath('tools/school/main.js'), `--delay-ms=${delayMs}`, `--portal-name=${portalName}`];
  const program = new Program(process.execPath, args, { echo });
  return new School(program, await program.greeting());
}
