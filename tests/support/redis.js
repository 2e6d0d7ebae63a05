import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { freePort, Program, temporaryFolder } from './program.js';

/** A redis-server that keeps nothing on disk. After `stop`, `start` brings it back empty at the same address. */
class Redis {
  #port;
  #program;

  constructor(port) {
    this.#port = String(port);
    this.url = `redis://127.0.0.1:${port}`;
  }

  async start() {
    const settings = ['--bind', '127.0.0.1', '--port', this.#port, '--save', '', '--dir', temporaryFolder()];
    this.#program = new Program('redis-server', settings);
    await this.#program.waitFor(() => this.#program.output.includes('Ready to accept connections'));
  }

  async stop() {
    await this.#program.stop();
  }

  /** Runs one command and gives its answer: `command('TTL', key)`. */
  async command(...words) {
    const { stdout } = await promisify(execFile)('redis-cli', ['-p', this.#port, '--json', ...words.map(String)], {
      maxBuffer: Infinity,
    });
    return JSON.parse(stdout);
  }
}

export async function startRedis() {
  const redis = new Redis(await freePort());
  await redis.start();
  return redis;
}
