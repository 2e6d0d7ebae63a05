import { once } from 'node:events';
import { readFileSync } from 'node:fs';
import http from 'node:http';
import tls from 'node:tls';
import { CookieJar, request } from './http.js';

const unescaped = (text) => text.replaceAll('&quot;', '"').replaceAll('&amp;', '&');

/** Somebody who visits the school's sites without KOVA, as a phone does. */
export class Visitor {
  #environment;
  #jars = new Map();

  constructor(school) {
    this.#environment = school.environment;
  }

  cookiesOf(address) {
    const { host } = new URL(address);
    if (!this.#jars.has(host)) this.#jars.set(host, new CookieJar());
    return this.#jars.get(host);
  }

  async #tunnel(host) {
    const { https_proxy: proxy, SSL_CERT_FILE: certificate } = this.#environment;
    const [, socket] = await once(http.request(proxy, { method: 'CONNECT', path: `${host}:443` }).end(), 'connect');
    return tls.connect({ socket, servername: host, ca: readFileSync(certificate) });
  }

  /** Makes a request and follows its https redirects. The answer also has the `url` that gave it. */
  async visit(address, options = {}) {
    const url = new URL(address);
    const jar = this.cookiesOf(url);
    const headers = { cookie: jar.header, ...options.headers };
    const socket = await this.#tunnel(url.host);
    const answer = await request(url.origin, url.pathname + url.search, { ...options, headers, socket });
    jar.keep(answer.headers);

    const next = answer.headers.location && new URL(answer.headers.location, url);
    return next?.protocol === 'https:' ? this.visit(next) : Object.assign(answer, { url: url.href });
  }

  /** Posts the form of a page, with its hidden fields and the given ones. */
  submit({ text, url }, fields = {}) {
    const action = new URL(unescaped(/<form [^>]*action="([^"]*)"/.exec(text)[1]), url);
    const hidden = [...text.matchAll(/<input type="hidden" name="([^"]*)" value="([^"]*)"/g)];
    const form = { ...Object.fromEntries(hidden.map(([, name, value]) => [name, unescaped(value)])), ...fields };
    return this.visit(action, { method: 'POST', form });
  }

  /** Goes from the CAS page back to the service that asked for the sign-on. */
  async passSignOn(casPage, login) {
    const consent = await this.submit(casPage, { username: login, password: login });
    return this.submit(await this.submit(consent, { _eventId_proceed: 'Accepter' }));
  }

  /** Signs in to the portal, and gives the Cookie header of that session. */
  async signInToPortal(login) {
    const portal = this.#environment.VELD_URL;
    await this.visit(portal);
    const entry = await this.visit(`${portal}/OpDotNet/Noyau/Login.aspx?auth=SAMLv2ProviderConfiguration`);
    await this.passSignOn(await this.submit(entry), login);
    return this.cookiesOf(portal).header;
  }
}
