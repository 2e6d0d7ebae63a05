import { lapseBridge, loseSession, sessionOf } from './portal/sessions.js';
import { demand } from './web/answers.js';

const wireActions = ['status', 'drop', 'hang', 'truncate', 'cut'];
// Strikes before the school has seen the request, which it takes up only once the faults end.
const queue = 'queue';

// These change the portal's state for good, so they strike once unless told otherwise, and only what is there to lose.
const sessionActions = {
  'lapse-bridge': { strike: lapseBridge, applies: (session) => session?.bridges.size > 0 },
  'lose-session': { strike: loseSession, applies: (session) => session?.user !== undefined },
};

let faults = [];
let hanging = [];

export function addFault({ host, path = '', body = '', action, status = 503, times }) {
  const onSession = Object.hasOwn(sessionActions, action);
  demand(onSession || action === queue || wireActions.includes(action), `unknown action ${action}`);
  demand(Number.isInteger(status) && status >= 200 && status <= 999, 'status must be from 200 to 999');
  times ??= onSession ? 1 : Infinity;
  faults.push({ host, path: path.toLowerCase(), body, action, status, times, struck: 0 });
}

/** The faults as they stand, each with the number of requests that it has struck. */
export const currentFaults = () => faults;

/** Forgets the faults, and lets the requests that hang or wait go on to their ordinary answers. */
export function clearFaults() {
  for (const release of hanging) release();
  faults = [];
  hanging = [];
}

function matches(fault, request) {
  return (
    fault.times > 0 &&
    (!fault.host || fault.host === request.host) &&
    (request.path + request.url.search).toLowerCase().includes(fault.path) &&
    request.body.includes(fault.body) &&
    (sessionActions[fault.action]?.applies(sessionOf(request)) ?? true)
  );
}

function take(fault) {
  fault.times -= 1;
  fault.struck += 1;
}

const held = () => new Promise((release) => hanging.push(release));

/** Returns once no `queue` fault holds the request back, as a busy school takes a request up late. */
export async function takeUp(request) {
  const fault = faults.find((candidate) => candidate.action === queue && matches(candidate, request));
  if (!fault) return;
  take(fault);
  await held();
}

/** Applies the first other fault that matches the request, and gives it so that the proxy can do its share. */
export async function strike(request) {
  const fault = faults.find((candidate) => candidate.action !== queue && matches(candidate, request));
  if (!fault) return undefined;
  take(fault);
  sessionActions[fault.action]?.strike(sessionOf(request));
  if (fault.action === 'hang') await held();
  return fault;
}
