// Answers that a test has put at an address: a site outside the school, or a page of the school gone wrong.
import { demand } from './web/answers.js';

const published = new Map();

/** An address without a query answers whatever the query is. */
export function publish({ url, method, status = 200, headers = {}, body = '', body_base64: encoded }) {
  demand(URL.canParse(url), 'url must be an absolute address');
  const content = encoded === undefined ? body : Buffer.from(encoded, 'base64');
  published.set(`${method ?? '*'} ${new URL(url).href}`.toLowerCase(), { status, headers, body: content });
}

export function publishedAnswer({ method, url }) {
  const keys = [url.href, url.origin + url.pathname].flatMap((address) => [`${method} ${address}`, `* ${address}`]);
  return keys.map((key) => published.get(key.toLowerCase())).find(Boolean);
}

export const clearPublished = () => published.clear();
