// An answer is `{ status, headers, body }`, the body being a text or a Buffer.

export const answer = (body, type, status = 200) => ({ status, headers: { 'content-type': type }, body });

export const text = (body, status) => answer(body, 'text/plain; charset=utf-8', status);

export const page = (markup, status) => answer(String(markup), 'text/html; charset=utf-8', status);

export const json = (value, status) => answer(JSON.stringify(value), 'application/json', status);

export const empty = (status = 204) => ({ status, headers: {}, body: '' });

export const redirect = (location, status = 302) => ({ status, headers: { location }, body: '' });

export function withCookie(original, name, value, path = '/') {
  const cookies = [...(original.headers['set-cookie'] ?? []), `${name}=${value}; Path=${path}; Secure; HttpOnly`];
  return { ...original, headers: { ...original.headers, 'set-cookie': cookies } };
}

export const withQuery = (address, query) =>
  `${address}${address.includes('?') ? '&' : '?'}${new URLSearchParams(query)}`;

/** Thrown by `demand`; the site turns it into an answer. */
export class Refusal extends Error {
  constructor(reason, status) {
    super(reason);
    this.status = status;
  }
}

/** Gives `value` back, or refuses the request when it is falsy. */
export function demand(value, reason, status = 400) {
  if (!value) throw new Refusal(reason, status);
  return value;
}

/** Refuses the request unless `fields`, a query or a form, holds each of these values exactly once. */
export function demandFields(fields, expected) {
  for (const [name, value] of Object.entries(expected)) {
    const given = fields.getAll(name);
    demand(given.length === 1 && given[0] === value, `${name} must be "${value}"`);
  }
}
