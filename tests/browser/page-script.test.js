// The script that the desktop program runs first in every page of its window, here in a browser that stands in for the
// window: the desktop interface is a stub that notes what it is asked to open.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { useBrowser } from '../support/browser.js';
import { useKova } from '../support/kova.js';
import { freePort, projectPath } from '../support/program.js';

const { school, host } = await useKova();
const browser = await useBrowser(school);

const pageScript = readFileSync(projectPath('shell/page/page_script.js'), 'utf8').replace(
  "'__KOVA_LOCAL_TOKEN__'",
  JSON.stringify(host.localToken),
);

function desktopStub() {
  window.asked = { opened: [], windows: [], tokens: [] };
  // What the page script hands on to the browser's own fetch, which it saves as it starts.
  window.fetch = (input, options) => {
    const headers = new Headers(options?.headers ?? (input instanceof Request ? input.headers : undefined));
    window.asked.tokens.push(headers.get('X-Kova-Local'));
    return Promise.resolve(new Response('{}'));
  };
  window.kovaDesktop = { opener: { openUrl: (address) => window.asked.opened.push(address) } };
  window.open = (...call) => {
    window.asked.windows.push(call);
    return null;
  };
}

async function openInWindow(t, student = host.student(), path = '/') {
  const page = await browser.open(t, student, null, { serviceWorkers: 'block' });
  await page.addInitScript(desktopStub);
  await page.addInitScript(pageScript);
  await page.goto(path);
  return page;
}

const askedOf = (page) => page.evaluate(() => window.asked);

/** Clicks a link that the test puts in the page, with `target` if given. */
async function clickLink(page, href, { target, modifiers } = {}) {
  await page.evaluate(
    ([href, target]) => {
      const link = Object.assign(document.createElement('a'), { href, textContent: 'lien', id: 'probe' });
      if (target) link.target = target;
      document.body.prepend(link);
    },
    [href, target],
  );
  await page.click('#probe', { modifiers });
  await page.evaluate(() => document.getElementById('probe')?.remove());
}

test('requests to this server carry the token, and no others', async (t) => {
  const page = await openInWindow(t);
  const headerOf = async (call) => {
    await page.evaluate(call);
    return (await askedOf(page)).tokens.at(-1);
  };
  const token = host.localToken;
  assert.equal(await headerOf(() => fetch('/api/whoami')), token);
  assert.equal(await headerOf(() => fetch(new Request('/api/whoami', { headers: { 'X-Kova-Local': 'x' } }))), token);
  assert.equal(await headerOf(() => fetch(`${location.origin}/api/whoami`, { headers: { a: 'b' } })), token);
  assert.equal(await headerOf(() => fetch(new URL('/api/whoami', location.href))), null);
  assert.equal(await headerOf(() => fetch('//veld.norvane.example/api/whoami')), null);
  assert.equal(await headerOf(`fetch('http://127.0.0.1:${await freePort()}/api/whoami')`), null);
  assert.equal(await page.evaluate(() => document.cookie.includes('kova_local=')), true);
});

test('links to other sites go out, documents open in a window, and pages stay in this one', async (t) => {
  const page = await openInWindow(t);
  await clickLink(page, 'https://veld.norvane.example/agenda');
  await clickLink(page, '/api/sheet/ABC.PDF?x=1');
  await clickLink(page, 'https://veld.norvane.example/other', { modifiers: ['Control'] });
  const { opened, windows } = await askedOf(page);
  assert.deepEqual(opened, ['https://veld.norvane.example/agenda']);
  assert.deepEqual(windows, [[`${host.url}/api/sheet/ABC.PDF?x=1`, '_blank']]);
  assert.equal(new URL(page.url()).pathname, '/');

  await page.evaluate(() => window.open('https://moodle.norvane.example/'));
  assert.equal((await askedOf(page)).opened.at(-1), 'https://moodle.norvane.example/');

  await Promise.all([page.waitForURL('**/?again'), clickLink(page, '/?again', { target: '_blank' })]);
});

test('the notifier starts in signed-in pages, and not in the sign-in page', async (t) => {
  const notifier = 'script[src="/static/notifier.js"]';
  const signedOut = await openInWindow(t);
  await signedOut.waitForLoadState('load');
  assert.equal(await signedOut.locator(notifier).count(), 0);

  const signedIn = await openInWindow(t, await host.signIn('demo'), '/planning');
  await signedIn.waitForLoadState('load');
  assert.equal(await signedIn.locator(notifier).count(), 1);
});
