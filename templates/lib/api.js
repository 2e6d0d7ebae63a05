const CONNECTION_LOST = 'Connexion perdue : VELD ou le réseau ne répond pas. Réessaie.';

/** An answer that is not a success. `text` is its body, which may be empty. */
export class HttpError extends Error {
  constructor(status, text) {
    super(text || `HTTP ${status}`);
    this.status = status;
    this.text = text;
  }
}

/** `path` with a query made of `parameters`. */
export function withQuery(path, parameters) {
  const pairs = Object.entries(parameters).map(([name, value]) => `${name}=${encodeURIComponent(value)}`);
  return `${path}?${pairs.join('&')}`;
}

/** The answer when it is a success; otherwise throws an HttpError. */
export async function successOf(answer) {
  if (!answer.ok) throw new HttpError(answer.status, await answer.text().catch(() => ''));
  return answer;
}

/** Reads JSON. Throws an HttpError for any other status than a success, 401 included. */
export async function getJson(address) {
  return (await successOf(await fetch(address))).json();
}

/** Like getJson, but a 401 leads to the sign-in page, and the caller then never resumes. */
export function getJsonOrSignIn(address) {
  return getJson(address).catch((error) => (error.status === 401 ? leaveForSignIn() : Promise.reject(error)));
}

/** Never settles, so that nothing is drawn while the page is on its way out. */
export function leaveForSignIn() {
  window.location.href = '/';
  return new Promise(() => {});
}

/** Sends `body`, if there is one, as JSON, and gives the answer whatever its status. */
export function sendJson(method, address, body) {
  if (body === undefined) return fetch(address, { method });
  return fetch(address, { method, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
}

/** The JSON of an answer, or an empty object when it holds none. */
export async function jsonOrEmpty(answer) {
  return (await answer.json().catch(() => null)) ?? {};
}

/** What to tell the student: the server's own words, but never the browser's English for a network failure. */
export function errorText(error, connectionLost = CONNECTION_LOST) {
  const message = error?.message ?? '';
  return !message || /failed to fetch|load failed|networkerror/i.test(message) ? connectionLost : message;
}

export function sleep(milliseconds) {
  return new Promise((resolve) => setTimeout(resolve, milliseconds));
}
