// A desktop host killed with SIGKILL while it seals, signs in or signs out. Whatever the moment, the next start
// restores a whole session or none, never one that was signed out, and never loses one that was only being updated.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, watch } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { accounts } from '../../tools/school/world/people.js';
import { startHost } from '../support/host.js';
import { own } from '../support/kova.js';
import { temporaryFolder } from '../support/program.js';
import { startSchool } from '../support/school.js';

// The rounds are shared by a few data folders, each with a host of its own, which keeps the test short.
const rounds = 200;
const folders = 8;
const school = own(await startSchool());
const userIds = [accounts.demo.id, accounts.demo2.id];

const isTwin = (name) => name.startsWith('session-') && name.endsWith('.tmp');
const isSealed = (name) => name.endsWith('.sealed');

/** The ids of the sealed sessions, and whatever else a seal has left in the folder. */
function sessionFiles(dataDir) {
  const names = readdirSync(dataDir).filter((name) => name.startsWith('session-'));
  return {
    sealed: names.flatMap((name) => /^session-(.+)\.sealed$/.exec(name)?.slice(1) ?? []),
    leftovers: names.filter((name) => !isSealed(name)),
  };
}

function studentOf(host, id) {
  const student = host.student();
  student.cookies.set('kova_session', id);
  return student;
}

async function signIn(host, login) {
  const student = await host.signIn(login);
  return student.cookies.get('kova_session');
}

/**
 * Kills the host at the first change to its folder that `moment` picks, or at `settle` if none has come. `moment` is
 * given the name of the file and whether it is there.
 */
function killOnChange(host, moment) {
  let killed;
  const kill = () => {
    killed ??= host.kill();
    return killed;
  };
  const watcher = watch(host.dataDir, (_, name) => {
    if (name && moment(name, existsSync(join(host.dataDir, name)))) kill();
  });
  return {
    came: () => killed !== undefined,
    settle: () => {
      watcher.close();
      return kill();
    },
  };
}

/** What a kill during `action` leaves: what `action` gives if it ended first, or else undefined, which allows any. */
async function killedDuring(host, moment, action) {
  const killer = killOnChange(host, moment);
  try {
    const outcome = await action();
    return killer.came() ? undefined : outcome;
  } catch (error) {
    if (!killer.came()) throw error;
    return undefined;
  } finally {
    await killer.settle();
  }
}

const none = null;

// Each plan ends with the host killed, and gives what the next start must restore: the id of a session, `none`, or
// undefined for any whole session or none. Those that need a session are given one.
const plans = [
  {
    name: 'a sign-in, killed as its seal begins',
    run: (host, round) => killedDuring(host, isTwin, () => signIn(host, round.login)),
  },
  {
    name: 'a sign-in, killed once its file is in place',
    run: (host, round) =>
      killedDuring(
        host,
        (name, present) => isSealed(name) && present,
        () => signIn(host, round.login),
      ),
  },
  {
    name: 'a sign-in and a few pings, killed once answered',
    run: async (host, round) => {
      const id = await signIn(host, round.login);
      for (let count = 0; count < round.index % 3; count += 1) {
        assert.equal((await studentOf(host, id).post('/api/session/ping')).status, 204);
      }
      await host.kill();
      return id;
    },
  },
  {
    name: 'a ping, killed as its seal begins',
    needsSession: true,
    run: async (host, { id }) => {
      await killedDuring(host, isTwin, () => studentOf(host, id).post('/api/session/ping'));
      return id;
    },
  },
  {
    name: 'a sign-out, killed once answered',
    needsSession: true,
    run: async (host, { id, signedOut }) => {
      await studentOf(host, id).get('/auth/logout');
      signedOut.add(id);
      await host.kill();
      return none;
    },
  },
  {
    name: 'a sign-out beside a ping, killed once the sign-out is answered',
    needsSession: true,
    run: async (host, { id, signedOut }) => {
      const ping = studentOf(host, id)
        .post('/api/session/ping')
        .catch(() => {});
      await studentOf(host, id).get('/auth/logout');
      signedOut.add(id);
      await host.kill();
      await ping;
      return none;
    },
  },
  {
    name: 'a sign-out, killed as its file goes',
    needsSession: true,
    run: (host, { id, signedOut }) =>
      killedDuring(
        host,
        (name, present) => isSealed(name) && !present,
        async () => {
          await studentOf(host, id).get('/auth/logout');
          signedOut.add(id);
          return none;
        },
      ),
  },
  {
    name: 'a second sign-in, killed as it removes the first',
    needsSession: true,
    run: (host, round) =>
      killedDuring(
        host,
        (name, present) => name === `session-${round.id}.sealed` && !present,
        () => signIn(host, round.login),
      ),
  },
];

/** Checks what this start has restored against what the last kill left, and gives its id. */
async function restored(host, expected, signedOut, context) {
  const { sealed, leftovers } = sessionFiles(host.dataDir);
  assert.deepEqual(leftovers, [], context);
  assert.ok(sealed.length <= 1, `${context}: ${sealed}`);
  const [id = none] = sealed;
  if (expected !== undefined) assert.equal(id, expected, context);
  if (id === none) return undefined;

  assert.ok(!signedOut.has(id), `${context}: a session that was signed out is back`);
  const whoami = await studentOf(host, id).get('/api/whoami');
  assert.equal(whoami.status, 200, `${context}: the restored session is not whole`);
  assert.ok(userIds.includes(whoami.json.user_id), `${context}: ${whoami.text}`);
  return id;
}

/** Starts, checks and kills a host on one new folder, for the rounds `first` to `last`. */
async function killOver(first, last) {
  const dataDir = temporaryFolder();
  const signedOut = new Set();
  let expected = none;
  let context = 'the first start';
  for (let index = first; index < last; index += 1) {
    const host = await startHost({ school, dataDir });
    try {
      let id = await restored(host, expected, signedOut, context);
      const plan = plans[index % plans.length];
      const round = { index, login: index % 2 ? 'demo2' : 'demo', signedOut };
      if (plan.needsSession) id ??= await signIn(host, round.login);
      context = `after round ${index}, ${plan.name}`;
      expected = await plan.run(host, { ...round, id });
    } finally {
      // A failed check leaves it running.
      if ((await Promise.race([host.ended, undefined])) === undefined) await host.kill().catch(() => {});
    }
  }
  const host = await startHost({ school, dataDir });
  await restored(host, expected, signedOut, context);
  await host.stop();
}

test(`killed while sealing, ${rounds} times over, a host restores a whole session or none`, async () => {
  const share = rounds / folders;
  const outcomes = await Promise.allSettled(
    Array.from({ length: folders }, (_, folder) => killOver(folder * share, (folder + 1) * share)),
  );
  const failure = outcomes.find(({ status }) => status === 'rejected');
  if (failure) throw failure.reason;
});
