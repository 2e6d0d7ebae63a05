import assert from 'node:assert/strict';
import { test } from 'node:test';
import { useKova } from '../support/kova.js';

const analytics = { ANALYTICS_SCRIPT_URL: 'https://stats.outside.example/t.js?a=1&b=2', ANALYTICS_WEBSITE_ID: 'si"te' };
const { school, host: desktop } = await useKova();
const { host: server } = await useKova({ school, shared: true, env: { ...analytics, KOVA_ADMINS: '1,demo' } });

const linksOf = (html, className) =>
  [...html.matchAll(new RegExp(`href="([^"]*)" class="${className}[" ]`, 'g'))].map(([, path]) => path);

test('a visitor is led to the sign-in page, and a student past it', async () => {
  const visitor = desktop.student();
  for (const cookie of [undefined, 'kova_session=expired']) {
    const refused = await visitor.get('/planning', { headers: { cookie } });
    assert.deepEqual([refused.status, refused.headers.location], [303, '/']);

    const { status, headers } = await visitor.get('/', { headers: { cookie } });
    assert.equal(status, 200);
    assert.equal(headers['cache-control'], 'no-store, no-cache, must-revalidate, max-age=0');
    assert.equal(headers.pragma, 'no-cache');
    assert.equal(headers['set-cookie'], undefined);
  }
  const { status, headers } = await (await visitor.signIn()).get('/');
  assert.deepEqual([status, headers.location], [303, '/planning']);
});

test('the navigation marks the page, and offers Admin by user id alone', async () => {
  const common = ['/planning', '/grades', '/emargement', '/annuaire', '/carte', '/stats', '/profil'];
  for (const [login, extra] of Object.entries({ demo: [], admin: ['/admin'] })) {
    const { text } = await (await server.signIn(login)).get('/planning');
    assert.deepEqual(linksOf(text, 'sidebar-link'), [...common, ...extra, '/auth/logout']);
    assert.deepEqual(linksOf(text, 'sidebar-link active'), ['/planning']);
  }
});

test('each page has its own title and colour, and asks a phone for a home-screen place only where it may', async () => {
  const admin = await server.signIn('admin');
  const pages = [
    ['/planning', 'KOVA - Emploi du temps', '#7c5cff', true, true],
    ['/grades', 'KOVA - Notes', '#7c5cff', true, true],
    ['/annuaire', 'KOVA - Annuaire', '#7c5cff', true, true],
    ['/stats', 'KOVA - Stats', '#009688', true, true],
    ['/carte', 'KOVA - Carte des salles', '#7c5cff', true, false],
    ['/admin', 'KOVA - Admin', '#009688', false, false],
    ['/profil', 'KOVA - Profil', '#7c5cff', true, false],
    ['/emargement', 'KOVA - Émargement', '#009688', true, true],
  ];
  for (const [path, title, colour, installable, fullScreen] of pages) {
    const { text } = await admin.get(path);
    const shown = {
      title: /<title>([^<]*)<\/title>/.exec(text)?.[1],
      colour: /<meta name="theme-color" content="([^"]*)">/.exec(text)?.[1],
      installable: text.includes('rel="manifest"') && text.includes('rel="apple-touch-icon"'),
      fullScreen: text.includes('name="apple-mobile-web-app-capable" content="yes"'),
    };
    assert.deepEqual(shown, { title, colour, installable, fullScreen }, path);
  }
});

test('the timetable, grades and directory pages alone carry the offline banner', async () => {
  const admin = await server.signIn('admin');
  const pages = {
    '/planning': true,
    '/grades': true,
    '/annuaire': true,
    '/stats': false,
    '/carte': false,
    '/admin': false,
    '/profil': false,
    '/emargement': false,
  };
  for (const [path, carried] of Object.entries(pages)) {
    assert.equal((await admin.get(path)).text.includes('id="offline-banner"'), carried, path);
  }
});

test('the head names the tracker only when there is one, with its settings escaped', async () => {
  const { text } = await server.student().get('/');
  assert.match(text, /<script defer src="[^"]*t\.js\?a=1&#38;b=2" data-website-id="si&#34;te" data-performance=/);
  assert.doesNotMatch((await desktop.student().get('/')).text, /data-before-send/);
});

test('the pages differ between the desktop and a shared server where they must', async (t) => {
  const { host: onRedis } = await useKova({ school, shared: true, redis: true }, t);
  const kept = async (host) =>
    /je ne garde que la session de l'école \([^)]*\), ([^,]*),/.exec((await host.student().get('/')).text)[1];
  assert.equal(await kept(desktop), 'dans un fichier chiffré sur cet ordinateur');
  assert.equal(await kept(server), 'dans la mémoire du serveur');
  assert.equal(await kept(onRedis), 'dans Redis');
  assert.match((await (await server.signIn()).get('/planning')).text, /id="btn-export-ical"/);
  assert.doesNotMatch((await (await desktop.signIn()).get('/planning')).text, /id="btn-export-ical"/);
});

test('only a student without a feed gets the script that looks for one', async () => {
  const withFeed = (await (await server.signIn('demo')).get('/planning')).text;
  assert.match(withFeed, /name="kova-ical" content="yes"/);
  assert.doesNotMatch(withFeed, /ical-manual/);

  const without = (await (await server.signIn('demo2')).get('/planning')).text;
  assert.match(without, /name="kova-ical" content="no"/);
  assert.match(without, /id="ical-manual"[^>]* data-email="demo2@norvane\.example"/);
});
