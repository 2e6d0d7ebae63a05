import { once } from 'node:events';
import http from 'node:http';
import { buffer } from 'node:stream/consumers';

function encodeBody({ json, form, body }) {
  if (json !== undefined) return [JSON.stringify(json), { 'content-type': 'application/json' }];
  if (form) return [String(new URLSearchParams(form)), { 'content-type': 'application/x-www-form-urlencoded' }];
  return [body, {}];
}

/**
 * Sends one request exactly as given, which `fetch` would not: the path is not tidied, no redirect is followed and no
 * content coding is undone. The body is `json`, `form` or `body`; a header set to undefined is left out; `socket` is
 * an open connection to use. Gives the answer as a stream, as soon as its headers are in.
 */
export async function openRequest(origin, path, options = {}) {
  const { method = 'GET', signal, socket } = options;
  const { hostname, port, host } = new URL(origin);
  const [body, type] = encodeBody(options);
  const length = body === undefined ? undefined : Buffer.byteLength(body);
  const given = Object.entries({ host, 'content-length': length, ...type, ...options.headers });
  const headers = Object.fromEntries(given.filter(([, value]) => value !== undefined));
  const connection = socket ? { createConnection: () => socket } : { hostname, port, agent: false };

  const outgoing = http.request({ ...connection, method, path, headers, signal });
  // A server that refuses a large body may close while the rest is still being sent; its answer is what counts.
  outgoing.on('error', () => {});
  const [incoming] = await once(outgoing.end(body), 'response');
  return incoming;
}

/** Reads a whole answer: `status`, `headers` (in lower case), `bytes`, and the body as `text` and as `json`. */
export async function readAnswer(incoming) {
  const bytes = await buffer(incoming);
  return {
    status: incoming.statusCode,
    headers: incoming.headers,
    bytes,
    get text() {
      return bytes.toString();
    },
    get json() {
      try {
        return JSON.parse(bytes);
      } catch {
        throw new Error(`The answer (${this.status}) is not JSON: ${this.text.slice(0, 300)}`);
      }
    },
  };
}

export const request = async (origin, path, options) => readAnswer(await openRequest(origin, path, options));

/** The cookies of one site, by name. */
export class CookieJar extends Map {
  get header() {
    return [...this].map(([name, value]) => `${name}=${value}`).join('; ') || undefined;
  }

  keep({ 'set-cookie': lines = [] }) {
    for (const line of lines) {
      const [, name, value] = /^([^=]*)=([^;]*)/.exec(line);
      if (/; Max-Age=0(;|$)/i.test(line)) this.delete(name);
      else this.set(name, value);
    }
  }
}
