// What a test file starts from:
//
//     const { school, host } = await useKova();                      // for the whole file
//     const { host } = await useKova({ shared: true }, t);           // for the test `t` alone
//     const demo = await host.signIn('demo');
//
// Whatever is started here is stopped when its owner ends, and a crash or a sanitizer report fails that owner. What
// belongs to the whole file must be started above its first test: the runner ends the file once no test is waiting.
import { after } from 'node:test';
import { startHost } from './host.js';
import { startRedis } from './redis.js';
import { startSchool } from './school.js';

export { until } from './until.js';

const wholeFile = { after };
const owned = new Map();
const ended = new Set();

// Everything is stopped even if one of them fails, or the file would never end. They are stopped together because a
// host waits for its requests to the school, which may be made to hang.
async function stopAll(owner) {
  ended.add(owner);
  const outcomes = await Promise.allSettled(owned.get(owner).map((service) => service.stop()));
  const failure = outcomes.find(({ status }) => status === 'rejected');
  if (failure) throw failure.reason;
}

/** Has `service.stop()` called when `owner`, a test or by default the file, ends. */
export function own(service, owner = wholeFile) {
  if (ended.has(owner)) {
    service.stop();
    throw new Error('Its owner has ended: start what a whole file uses above the first test');
  }
  if (!owned.has(owner)) {
    owned.set(owner, []);
    owner.after(() => stopAll(owner));
  }
  owned.get(owner).push(service);
  return service;
}

/**
 * Starts a host with the options of `startHost`, and a school for it unless one is given. With `redis: true` it starts
 * a Redis too, and with `sharedCache: true` the host uses the school's shared cache service.
 */
export async function useKova({ school, redis, sharedCache, delayMs, env, ...options } = {}, owner = wholeFile) {
  school ??= own(await startSchool({ delayMs }), owner);
  if (redis === true) redis = own(await startRedis(), owner);
  const settings = { ...(sharedCache && school.sharedCacheEnvironment), ...env };
  const host = own(await startHost({ ...options, school, redis, env: settings }), owner);
  return { school, redis, host };
}
