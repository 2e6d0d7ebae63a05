import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { lstatSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import { patienceMs, until } from './until.js';

export const projectPath = (...steps) => resolve(import.meta.dirname, '../..', ...steps);

const folders = [];

process.on('exit', () => {
  for (const folder of folders) rmSync(folder, { recursive: true, force: true, maxRetries: 3 });
});

/** A new empty folder, removed when this process ends. */
export function temporaryFolder() {
  folders.push(mkdtempSync(join(tmpdir(), 'kova-')));
  return folders.at(-1);
}

/** The bytes of every file under `root`, by its path from there, but those whose path `skip` names and what they hold. */
export function filesUnder(root, skip = () => false) {
  const files = new Map();
  const visit = (folder) => {
    for (const name of readdirSync(folder)) {
      const path = join(folder, name);
      const kind = lstatSync(path);
      if (skip(relative(root, path))) continue;
      if (kind.isDirectory()) visit(path);
      else if (kind.isFile()) files.set(relative(root, path), readFileSync(path));
    }
  };
  visit(root);
  return files;
}

/** A loopback port that was free a moment ago, for programs that cannot pick their own. */
export async function freePort() {
  const server = createServer().listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  await once(server.close(), 'close');
  return port;
}

/**
 * A child process that does not outlive this one, started in `cwd` or in this one's working folder. With `echo`, its
 * standard error is passed on instead of kept.
 */
export class Program {
  output = '';
  log = '';

  /** Undefined while it runs; then its exit code, or the name of the signal that ended it. */
  status;

  #child;

  constructor(command, args, { env, cwd, echo = false } = {}) {
    this.command = command;
    // The kernel sends the signal however this process ends, which no exit handler could promise.
    const tied = ['--pdeathsig', 'TERM', command, ...args];
    this.#child = spawn('setpriv', tied, { env, cwd, stdio: ['pipe', 'pipe', echo ? 'inherit' : 'pipe'] });
    this.#child.stdout.setEncoding('utf8').on('data', (text) => {
      this.output += text;
    });
    this.#child.stderr?.setEncoding('utf8').on('data', (text) => {
      this.log += text;
    });
    this.#child.on('error', (error) => {
      this.log += error.message;
    });
    this.ended = new Promise((done) => {
      this.#child.on('close', (code, signal) => {
        this.status = signal ?? code;
        done(this.status);
      });
    });
  }

  get pid() {
    return this.#child.pid;
  }

  /** An error that tells what went wrong and shows the end of what the program wrote. */
  failure(what) {
    return new Error(`${this.command} ${what}\n${(this.output + this.log).slice(-12_000)}`);
  }

  /** Waits until `condition` holds, and fails at once if the program ends first. */
  waitFor(condition) {
    return until(async () => {
      const value = await condition();
      if (!value && this.status !== undefined) throw this.failure(`ended with ${this.status} before it was ready`);
      return value;
    });
  }

  /** The line of JSON with which the program says that it is ready. */
  async greeting() {
    const [line] = await this.waitFor(() => /^.*\n/.exec(this.output));
    return JSON.parse(line);
  }

  /** Closes its standard input, which some programs take as the sign to end. */
  endInput() {
    this.#child.stdin.end();
  }

  /** Ends the program, by force if it takes too long, and gives its status. */
  async stop(signal = 'SIGTERM') {
    this.#child.kill(signal);
    const timer = setTimeout(() => this.#child.kill('SIGKILL'), patienceMs);
    await this.ended;
    clearTimeout(timer);
    return this.status;
  }
}
