import { originOf } from '../hosts.js';
import { Refusal, text } from './answers.js';

/** The routes of one host. A handler takes a request (see request.js) and gives an answer (see answers.js). */
export class Site {
  #routes = [];

  /** Settings that KOVA needs in order to use this site, printed at start with the proxy's. */
  environment = {};

  constructor({ origin, ignoreCase = false } = {}) {
    this.origin = origin;
    this.ignoreCase = ignoreCase;
  }

  /** A `{name}` in the path matches one segment, which the handler finds decoded in `request.parameters`. */
  route(method, path, handler) {
    const source = path.replaceAll('.', '\\.').replace(/\{(\w+)\}/g, '(?<$1>[^/]+)');
    this.#routes.push({ method, pattern: new RegExp(`^${source}$`, this.ignoreCase ? 'i' : ''), handler });
  }

  get(path, handler) {
    this.route('GET', path, handler);
  }

  post(path, handler) {
    this.route('POST', path, handler);
  }

  async answer(request) {
    const candidates = this.#routes.filter(({ pattern }) => pattern.test(request.path));
    const route = candidates.find(({ method }) => method === request.method);
    if (!route) return candidates.length > 0 ? text('Method not allowed', 405) : text('Not found', 404);

    try {
      const segments = Object.entries(route.pattern.exec(request.path).groups ?? {});
      const parameters = Object.fromEntries(segments.map(([name, value]) => [name, decodeURIComponent(value)]));
      return await route.handler({ ...request, parameters });
    } catch (error) {
      if (error instanceof Refusal) return text(error.message, error.status);
      console.error(`school: ${request.method} ${request.host}${request.path} failed:`, error);
      return text('Internal error', 500);
    }
  }
}

/** Every site of the school, by host name. */
export const sites = new Map();

/** Opens the site of a service: `openSite('cal')` answers for cal.norvane.example. */
export function openSite(service, options) {
  const site = new Site({ origin: originOf(service), ...options });
  sites.set(new URL(site.origin).hostname, site);
  return site;
}

/** Moves a site to the name of another service, as a school may put it anywhere: `moveSite(portal, 'portail')`. */
export function moveSite(site, service) {
  const host = new URL(originOf(service)).hostname;
  const holder = sites.get(host);
  if (holder && holder !== site) throw new Error(`${host} is another site`);
  sites.delete(new URL(site.origin).hostname);
  site.origin = originOf(service);
  sites.set(host, site);
}
