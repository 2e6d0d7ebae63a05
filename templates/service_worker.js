const CACHE_NAME = 'kova-v69';
const STATIC_ASSETS = ['/static/style.css', '/static/manifest.json', '/static/chart.min.js'];
const ICON = '/static/icons/icon-192.png';
const DEFAULT_TARGET = '/planning';

// The cache lies on disk in the clear, so it gets neither feed addresses nor the student's record.
const PRIVATE_PATHS = /^\/api\/(ical\/|profile(\/|$))/;
// Whoever uses the browser after one of these may be somebody else.
const USER_CHANGES = ['/auth/logout', '/auth/handoff'];

// Tells an answer that was still on its way when the user changed from one that belongs to the new user.
let userGeneration = 0;

function pathOf(request) {
  return new URL(request.url).pathname;
}

async function precache() {
  const cache = await caches.open(CACHE_NAME);
  await cache.addAll(STATIC_ASSETS);
}

async function dropOtherCaches() {
  const others = (await caches.keys()).filter((name) => name !== CACHE_NAME);
  await Promise.all(others.map((name) => caches.delete(name)));
}

async function dropApiAnswers() {
  userGeneration++;
  const cache = await caches.open(CACHE_NAME);
  const stored = (await cache.keys()).filter((request) => pathOf(request).startsWith('/api/'));
  await Promise.all(stored.map((request) => cache.delete(request)));
}

function mayStore(request, answer) {
  return (
    answer.ok &&
    !PRIVATE_PATHS.test(pathOf(request)) &&
    !/must-revalidate/i.test(answer.headers.get('Cache-Control') ?? '') &&
    !/^\s*attachment/i.test(answer.headers.get('Content-Disposition') ?? '')
  );
}

async function fetchAndStore(event) {
  const generation = userGeneration;
  const answer = await fetch(event.request);
  if (mayStore(event.request, answer)) {
    const copy = answer.clone();
    const store = (cache) => generation === userGeneration && cache.put(event.request, copy);
    event.waitUntil(caches.open(CACHE_NAME).then(store));
  }
  return answer;
}

function storedAnswer(request) {
  return caches.match(request, { cacheName: CACHE_NAME });
}

async function staleWhileRevalidate(event) {
  const stored = await storedAnswer(event.request);
  const fresh = fetchAndStore(event);
  event.waitUntil(fresh.catch(() => {}));
  return stored ?? fresh;
}

async function networkFirst(event) {
  try {
    return await fetchAndStore(event);
  } catch {
    return (await storedAnswer(event.request)) ?? new Response('Offline', { status: 503 });
  }
}

async function page(request) {
  // A cache that cannot be opened must not keep anybody from signing in or out.
  if (USER_CHANGES.includes(pathOf(request))) await dropApiAnswers().catch(() => {});
  try {
    return await fetch(request);
  } catch {
    return (await caches.match(request)) ?? Response.error();
  }
}

function answerFor(event) {
  const path = pathOf(event.request);
  if (path.startsWith('/static/')) return staleWhileRevalidate(event);
  if (path.startsWith('/api/')) return networkFirst(event);
  return page(event.request);
}

// Browsers penalise a push that shows nothing, so an unreadable one still gets the defaults.
function pushPayload(data) {
  try {
    return data.json() ?? {};
  } catch {
    return {};
  }
}

async function showTarget(target) {
  const windows = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  const ours = windows.find((client) => new URL(client.url).origin === self.location.origin && client.focus);
  if (!ours) return self.clients.openWindow?.(target);
  await ours.focus();
  return ours.navigate?.(target).catch(() => {});
}

self.addEventListener('install', (event) => {
  event.waitUntil(precache());
  self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(Promise.all([dropOtherCaches(), self.clients.claim()]));
});

self.addEventListener('fetch', (event) => {
  const { method, url } = event.request;
  if (method === 'GET' && new URL(url).origin === self.location.origin) event.respondWith(answerFor(event));
});

self.addEventListener('push', (event) => {
  const { title, body, url } = pushPayload(event.data);
  const options = { body: body || '', data: { url: url || DEFAULT_TARGET }, icon: ICON, badge: ICON };
  event.waitUntil(self.registration.showNotification(title || 'KOVA', options));
});

self.addEventListener('notificationclick', (event) => {
  event.notification.close();
  event.waitUntil(showTarget(event.notification.data?.url || DEFAULT_TARGET));
});
