// The key-value service through which several copies of KOVA share public school data.
import { answer, demand, empty } from './web/answers.js';
import { openSite } from './web/site.js';
import { randomToken } from './web/tickets.js';

const service = openSite('cache');
const token = randomToken();
const values = new Map();
const locks = new Map();

/** KOVA uses the service only when it is given these settings. */
export const sharedCacheEnvironment = { KOVA_CACHE_API_URL: `${service.origin}/v1`, KOVA_CACHE_TOKEN: token };

const isLive = (entry) => entry !== undefined && entry.expiry > Date.now();

function expiryOf({ headers }) {
  const seconds = demand(/^(0|[1-9]\d*)$/.exec(headers['x-cache-ttl']), 'X-Cache-TTL must be a number of seconds')[0];
  return Date.now() + seconds * 1000;
}

function keyRoute(method, segment, handler) {
  service.route(method, `/v1/${segment}/{key}`, (request) => {
    demand(request.headers.authorization === `Bearer ${token}`, 'bad token', 401);
    return handler(request.parameters.key, request);
  });
}

keyRoute('GET', 'c', (key) => {
  const entry = values.get(key);
  return isLive(entry) ? answer(entry.value, 'application/octet-stream') : empty(404);
});

keyRoute('PUT', 'c', (key, request) => {
  values.set(key, { value: request.body, expiry: expiryOf(request) });
  return empty();
});

keyRoute('POST', 'lock', (key, request) => {
  if (isLive(locks.get(key))) return empty(409);
  locks.set(key, { expiry: expiryOf(request) });
  return empty();
});
