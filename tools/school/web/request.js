import { buffer } from 'node:stream/consumers';

function parseCookies(header = '') {
  const pairs = header.split(';').map((pair) => /^\s*([^=]+)=(.*?)\s*$/.exec(pair));
  return Object.fromEntries(pairs.filter(Boolean).map(([, name, value]) => [name, value]));
}

/**
 * Reads a whole request. `query` and `form` are URLSearchParams; `form` is empty unless the body is declared as one.
 * `path` is as it was sent, still percent-encoded.
 */
export async function readRequest(message, scheme) {
  const { method, headers } = message;
  const url = new URL(message.url.startsWith('/') ? `${scheme}://${headers.host}${message.url}` : message.url);
  const body = await buffer(message);
  const isForm = headers['content-type']?.startsWith('application/x-www-form-urlencoded');
  return {
    method,
    url,
    host: url.hostname,
    path: url.pathname,
    query: url.searchParams,
    headers,
    cookies: parseCookies(headers.cookie),
    body,
    form: new URLSearchParams(isForm ? body.toString() : ''),
  };
}
