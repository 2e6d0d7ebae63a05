// An HTTPS proxy that never forwards: it ends each tunnel itself and answers for the host that was asked for.
import http from 'node:http';
import https from 'node:https';
import { setTimeout as sleep } from 'node:timers/promises';
import { strike, takeUp } from './faults.js';
import { isServedHost } from './hosts.js';
import { now, record } from './journal.js';
import { publishedAnswer } from './published.js';
import { text } from './web/answers.js';
import { readRequest } from './web/request.js';
import { sites } from './web/site.js';

const connectionNumbers = new WeakMap();
let connectionCount = 0;

function connectionNumber(socket) {
  if (!connectionNumbers.has(socket)) connectionNumbers.set(socket, ++connectionCount);
  return connectionNumbers.get(socket);
}

function ordinaryAnswer(request) {
  const site = request.url.protocol === 'https:' ? sites.get(request.host) : undefined;
  return publishedAnswer(request) ?? site?.answer(request) ?? text('Not found', 404);
}

// A page that ends early in an answer that is whole as far as HTTP goes, as when the portal gives up half-way.
const cutAt = (bytes) => bytes.subarray(0, Math.floor(bytes.length * 0.75));

function send(response, { status, headers, body }, truncated, cut) {
  const bytes = cut ? cutAt(Buffer.from(body)) : Buffer.from(body);
  response.writeHead(status, { 'content-length': bytes.length, ...headers });
  if (truncated) response.write(bytes.subarray(0, bytes.length >> 1), () => response.destroy());
  else response.end(bytes);
}

async function serve(message, response, scheme, delayMs) {
  const request = await readRequest(message, scheme);
  await takeUp(request);
  const entry = record(request, connectionNumber(message.socket));
  response.on('close', () => {
    entry.ended_ms ??= now();
  });

  const delay = delayMs > 0 && sleep(delayMs);
  const fault = await strike(request);
  if (fault?.action === 'drop') return response.destroy();
  const answer =
    fault?.action === 'status' ? text('Service indisponible', fault.status) : await ordinaryAnswer(request);
  await delay;

  entry.status = answer.status;
  entry.answer_headers = answer.headers ?? {};
  entry.ended_ms ??= now();
  send(response, answer, fault?.action === 'truncate', fault?.action === 'cut');
}

export function createProxy({ key, cert }, delayMs) {
  const listener = (scheme) => (message, response) =>
    serve(message, response, scheme, delayMs).catch(() => response.destroy());
  const tunnelEnd = https.createServer({ key, cert, keepAliveTimeout: 120_000 }, listener('https'));

  return http.createServer(listener('http')).on('connect', (message, socket) => {
    socket.on('error', () => socket.destroy());
    const host = message.url.replace(/:\d+$/, '').toLowerCase();
    if (!isServedHost(host)) {
      Object.assign(record({ host, method: 'CONNECT' }, connectionNumber(socket)), { status: 502, ended_ms: now() });
      socket.end('HTTP/1.1 502 Unknown host\r\n\r\n');
      return;
    }
    socket.write('HTTP/1.1 200 Connection established\r\n\r\n');
    tunnelEnd.emit('connection', socket);
  });
}
