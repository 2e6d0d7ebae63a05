import { request } from './http.js';
import { Program, projectPath } from './program.js';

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

  /** Ends the faults and lets the requests that hang go on. */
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

  reset() {
    return this.#ask('POST', '/reset');
  }

  async stop() {
    const status = await this.#program.stop();
    if (status !== 0 || this.#program.log) throw this.#program.failure(`complained, and ended with ${status}`);
  }
}

/** The greatest number of these requests that the school was serving at one time. */
export function mostInFlight(requests) {
  const openAt = (time) =>
    requests.filter(({ started_ms: from, ended_ms: to }) => from <= time && time < (to ?? Infinity));
  return Math.max(0, ...requests.map(({ started_ms: time }) => openAt(time).length));
}

/** `portalName` puts the portal at that name under the school's domain in place of veld. */
export async function startSchool({ delayMs = 0, portalName = 'veld', echo } = {}) {
  const args = [projectPath('tools/school/main.js'), `--delay-ms=${delayMs}`, `--portal-name=${portalName}`];
  const program = new Program(process.execPath, args, { echo });
  return new School(program, await program.greeting());
}
