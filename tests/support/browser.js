//     const browser = await useBrowser(school);
//     const page = await browser.open(t, await host.signIn('demo'), '/planning', { viewport: narrow });
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { own } from './kova.js';
import { patienceMs } from './until.js';

export const wide = { width: 1280, height: 800 };
export const narrow = { width: 390, height: 844 };

/** Gives a list that fills with the script errors and the policy violations of all the context's pages. */
async function watchForProblems(context) {
  const problems = [];
  context.on('weberror', (report) => problems.push(report.error().stack || report.error().message));
  await context.exposeFunction('reportViolation', (violation) => problems.push(violation));
  await context.addInitScript(() => {
    addEventListener('securitypolicyviolation', ({ violatedDirective, blockedURI, sourceFile, lineNumber }) => {
      globalThis.reportViolation(`CSP ${violatedDirective} blocked ${blockedURI} at ${sourceFile}:${lineNumber}`);
    });
  });
  return problems;
}

function cookiesOf({ host, cookies }) {
  const all = [...cookies].map(([name, value]) => ({ name, value, httpOnly: true }));
  if (host.localToken) all.push({ name: 'kova_local', value: host.localToken });
  return all.map((cookie) => ({ ...cookie, url: host.url }));
}

/** Debian's Chromium, which sees the stand-in school as its whole internet. */
class Browser {
  #chromium;
  #proxy;

  constructor(launched, school) {
    this.#chromium = launched;
    this.#proxy = { server: school.environment.https_proxy, bypass: school.environment.no_proxy };
  }

  /**
   * Opens a Playwright page in a fresh profile that holds the cookies of `student`, at `path` if one is given. Options
   * are those of a Playwright context, such as `viewport` and `colorScheme`. The page closes when the test `t` ends,
   * and fails it on any script error or CSP violation.
   */
  async open(t, student, path, options = {}) {
    const context = await this.#chromium.newContext({
      baseURL: student.host.url,
      proxy: this.#proxy,
      ignoreHTTPSErrors: true,
      extraHTTPHeaders: { 'x-forwarded-for': student.address },
      locale: 'fr-FR',
      timezoneId: 'Europe/Paris',
      viewport: wide,
      ...options,
    });
    context.setDefaultTimeout(patienceMs);
    const problems = await watchForProblems(context);
    own({ stop: () => context.close().then(() => assert.deepEqual(problems, [])) }, t);

    await context.addCookies(cookiesOf(student));
    const page = await context.newPage();
    if (path) await page.goto(path);
    return page;
  }

  stop() {
    return this.#chromium.close();
  }
}

/** Starts a browser for the whole file. */
export async function useBrowser(school) {
  return own(new Browser(await chromium.launch({ executablePath: '/usr/bin/chromium' }), school));
}
