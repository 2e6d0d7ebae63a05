import assert from 'node:assert/strict';
import { CookieJar, openRequest, readAnswer } from './http.js';

let studentCount = 0;

function nextAddress() {
  studentCount += 1;
  return `198.18.${studentCount >> 8}.${studentCount & 255}`;
}

/**
 * A client of KOVA that behaves as its pages do: it keeps cookies, shows the local token, and proves its writes with
 * the CSRF token. A header that a request sets to undefined is left out. http.js describes options and answers.
 */
export class Student {
  cookies = new CookieJar();
  #csrfToken;

  /** Each student comes from an `address` of its own, so that one's sign-ins do not use up another's allowance. */
  constructor(host, { address = nextAddress() } = {}) {
    this.host = host;
    this.address = address;
  }

  /** The headers that every request carries. */
  get headers() {
    return {
      cookie: this.cookies.header,
      'x-kova-local': this.host.localToken || undefined,
      'x-forwarded-for': this.address,
    };
  }

  async csrfToken() {
    if (!this.cookies.has('kova_session')) return undefined;
    this.#csrfToken ??= /name="csrf-token" content="([^"]*)"/.exec((await this.get('/planning')).text)?.[1];
    return this.#csrfToken;
  }

  /** Gives the answer as a stream, as soon as its headers are in. */
  async open(method, path, options = {}) {
    const proof = ['GET', 'HEAD'].includes(method) ? {} : { 'x-csrf-token': await this.csrfToken() };
    const headers = { ...this.headers, ...proof, ...options.headers };
    const incoming = await openRequest(this.host.url, path, { ...options, method, headers });
    this.cookies.keep(incoming.headers);
    return incoming;
  }

  async request(method, path, options) {
    return readAnswer(await this.open(method, path, options));
  }

  get(path, options) {
    return this.request('GET', path, options);
  }

  post(path, options) {
    return this.request('POST', path, options);
  }

  delete(path, options) {
    return this.request('DELETE', path, options);
  }

  /** The JSON body of a GET that must answer 200. */
  async getJson(path, options) {
    const answer = await this.get(path, options);
    assert.equal(answer.status, 200, `GET ${path} answered ${answer.status}: ${answer.text.slice(0, 300)}`);
    return answer.json;
  }

  /** Sends the credentials, and gives the lines of the progress stream. */
  async signInStream(username, password = username) {
    const answer = await this.post('/auth/login-stream', { form: { username, password } });
    assert.equal(answer.status, 200, `The sign-in answered ${answer.status}: ${answer.text}`);
    return [...answer.text.matchAll(/^data: (.*)$/gm)].map(([, line]) => line);
  }

  async signIn(username = 'demo', password = username) {
    const last = (await this.signInStream(username, password)).at(-1);
    assert.ok(last?.startsWith('done:'), `The sign-in ended with "${last}"\n${this.host.log.slice(-3000)}`);
    const handOff = await this.get(`/auth/handoff?t=${last.slice('done:'.length)}`);
    assert.equal(handOff.status, 303, `The hand-off answered ${handOff.status}: ${handOff.text}`);
    this.#csrfToken = undefined;
    return this;
  }
}
