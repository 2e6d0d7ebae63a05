// Request rates under wrk, and nginx as their yardstick.
import { execFile } from 'node:child_process';
import { chmodSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { request } from '../../tests/support/http.js';
import { own } from '../../tests/support/kova.js';
import { freePort, Program, temporaryFolder } from '../../tests/support/program.js';
import { inTurns } from './figures.js';

const turns = 5;

/** Requests per second for a GET of `url` with these headers. Fails unless every request succeeds. */
export async function requestRate(url, headers, connections) {
  const sent = Object.entries(headers).flatMap(([name, value]) => (value ? ['-H', `${name}: ${value}`] : []));
  const { stdout } = await promisify(execFile)('wrk', ['-t2', `-c${connections}`, '-d2s', ...sent, url]);
  if (/Non-2xx|Socket errors/.test(stdout)) throw new Error(`Requests to ${url} failed:\n${stdout}`);
  return Number(/Requests\/sec:\s*([\d.]+)/.exec(stdout)[1]);
}

/** Starts an nginx that serves the body of `answer`, and gives its address. */
async function startNginx(run, answer) {
  const folder = temporaryFolder();
  const origin = `http://127.0.0.1:${await freePort()}`;
  const buffers = ['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi'].map(
    (kind) => `${kind}_temp_path ${folder}/spool;`,
  );
  const settings = `daemon off; worker_processes auto; pid ${folder}/pid; events { worker_connections 4096; }
    http {
      access_log off; keepalive_requests 100000000; open_file_cache max=8; ${buffers.join(' ')}
      default_type "${answer.headers['content-type']}";
      server { listen ${new URL(origin).host} reuseport; root ${folder}; }
    }`;
  chmodSync(folder, 0o755);
  writeFileSync(join(folder, 'answer'), answer.bytes);
  writeFileSync(join(folder, 'nginx.conf'), settings);

  const nginx = own(new Program('/usr/sbin/nginx', ['-e', 'stderr', '-c', join(folder, 'nginx.conf')]), run);
  await nginx.waitFor(() => request(origin, '/answer').catch(() => undefined));
  return `${origin}/answer`;
}

/** The figures of a result: the rate of a student's GET of `path`, and that of nginx serving the same bytes. */
export async function againstNginx(run, student, path, connections) {
  const answer = await student.get(path);
  if (answer.status !== 200) throw new Error(`${path} answered ${answer.status}`);
  const nginxUrl = await startNginx(run, answer);

  const figures = await inTurns(
    turns,
    () => requestRate(student.host.url + path, student.headers, connections),
    () => requestRate(nginxUrl, student.headers, connections),
  );
  return { ...figures, against: 'nginx', unit: 'requests/s' };
}
