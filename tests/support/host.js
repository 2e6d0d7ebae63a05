import { readdirSync, readFileSync } from 'node:fs';
import { Program, projectPath, temporaryFolder } from './program.js';
import { Student } from './student.js';

const sanitizerReport = /^==\d+==\s*ERROR: |: runtime error: |^WARNING: ThreadSanitizer/m;

/** The path of a built program. KOVA_BIN names another folder than that of the sanitized build. */
export const builtProgram = (name) => projectPath(process.env.KOVA_BIN ?? 'build/sanitize/bin', name);

/** The part of this process's environment that a program under test may see: none of KOVA's own settings. */
export function neutralEnvironment() {
  const harmless = /^(PATH|HOME|TMPDIR|TZ|LANG|LC_\w+|KOVA_LOG|[A-Z]+SAN_OPTIONS)$/;
  return Object.fromEntries(Object.entries(process.env).filter(([name]) => harmless.test(name)));
}

/** Ends a program built from KOVA's code, and fails if it crashed or if a sanitizer had something to say. */
export async function stopCleanly(program) {
  const status = await program.stop();
  if (status !== 0) throw program.failure(`ended with ${status}`);
  if (sanitizerReport.test(program.log)) throw program.failure('has a sanitizer report');
}

/** A file's text, or nothing once it has gone: a thread or a process may end between a listing and the reading. */
function readIfThere(path) {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return '';
  }
}

/** A running kova-host. */
class Host {
  #program;
  #killed = false;

  constructor(program, { url, local_token: localToken }, dataDir) {
    this.#program = program;
    Object.assign(this, { url, localToken, dataDir, pid: program.pid, ended: program.ended });
  }

  /** All that it has logged so far. A line may arrive after the answer that caused it: see `logged`. */
  get log() {
    return this.#program.log;
  }

  /** Waits until the log holds a text. */
  logged(text) {
    return this.#program.waitFor(() => this.log.includes(text));
  }

  /** The ids of its children that run now with `argument` on their command line, such as one kind of reader. */
  childrenWith(argument) {
    return readdirSync(`/proc/${this.pid}/task`)
      .flatMap((task) => readIfThere(`/proc/${this.pid}/task/${task}/children`).split(' ').filter(Boolean))
      .filter((pid) => readIfThere(`/proc/${pid}/cmdline`).split('\0').includes(argument))
      .map(Number);
  }

  /** A client that has not signed in. */
  student(options) {
    return new Student(this, options);
  }

  /** A client that has signed in. */
  signIn(login = 'demo') {
    return this.student().signIn(login);
  }

  async stop() {
    if (!this.#killed) await stopCleanly(this.#program);
  }

  /**
   * Ends it at once, as a power cut would: the signal is sent before this returns, and its later `stop` has nothing
   * to do. Fails if a sanitizer had spoken.
   */
  async kill() {
    this.#killed = true;
    process.kill(this.pid, 'SIGKILL');
    await this.ended;
    if (sanitizerReport.test(this.log)) throw this.#program.failure('has a sanitizer report');
  }
}

/**
 * Starts kova-host on a free port, in local mode unless `shared`. `env` adds settings, or unsets them by undefined.
 * Sessions are sealed into `dataDir`, which a shared host has only when it is given one. It runs in `cwd`, by default
 * in this process's working folder.
 */
export async function startHost({
  school,
  shared = false,
  redis,
  env = {},
  dataDir = shared ? undefined : temporaryFolder(),
  program: path = builtProgram('kova-host'),
  cwd,
  echo,
} = {}) {
  const settings = {
    ...neutralEnvironment(),
    ...school?.environment,
    ...(shared && { LISTEN_ADDR: '127.0.0.1:0', KOVA_ADMINS: '1', FICHES_ROOT: temporaryFolder() }),
    REDIS_URL: redis?.url,
    ...env,
  };
  const args = [...(shared ? ['--shared'] : []), ...(dataDir ? ['--data', dataDir] : [])];
  const program = new Program(path, args, { env: settings, cwd, echo });
  return new Host(program, await program.greeting(), dataDir);
}
