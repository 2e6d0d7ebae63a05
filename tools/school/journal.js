// What the school has received. Times are milliseconds since 1970; `ended_ms` is null until the request is over.
const maxBodyBytes = 16 * 1024;

export const journal = [];

export const now = () => performance.timeOrigin + performance.now();

export function record({ host, method, path = '', query = [], headers = {}, body = Buffer.alloc(0) }, connection) {
  const entry = {
    host,
    method,
    path,
    query: Object.fromEntries(query),
    headers,
    body: body.toString('utf8', 0, maxBodyBytes),
    connection,
    status: null,
    answer_headers: null,
    started_ms: now(),
    ended_ms: null,
  };
  journal.push(entry);
  return entry;
}
