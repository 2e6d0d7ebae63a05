// The only door to the optional outside tracker. What passes through it is short, flat, and free of query strings.
(() => {
  const WAIT_TRIES = 25;
  const WAIT_MS = 200;
  const QUEUE_MAX = 50;
  const NAME_MAX = 50;
  const VALUE_MAX = 100;

  const optedOut = navigator.doNotTrack === '1';
  const queue = [];
  let watching = false;

  /** Analytics is never worth breaking a page for. */
  function attempt(action, fallback) {
    try {
      return action();
    } catch {
      return fallback;
    }
  }

  function isObject(value) {
    return typeof value === 'object' && value !== null;
  }

  function slug(name) {
    const dashed = String(name ?? '')
      .toLowerCase()
      .replace(/[^a-z0-9]+/g, '-');
    return dashed.replace(/^-|-$/g, '').slice(0, NAME_MAX);
  }

  function flatValue(value) {
    return typeof value === 'number' || typeof value === 'boolean' ? value : String(value).slice(0, VALUE_MAX);
  }

  function flatten(data) {
    const kept = isObject(data) ? Object.entries(data).filter(([, value]) => value != null) : [];
    return kept.length ? Object.fromEntries(kept.map(([name, value]) => [name, flatValue(value)])) : null;
  }

  function tidyPath(address) {
    const path = attempt(() => new URL(address, location.href).pathname, String(address).split(/[#?]/)[0]);
    return /^\/ical\/[^/]+$/.test(path) ? '/ical/:token' : path || '/';
  }

  function tidyReferrer(referrer) {
    const isOurs = referrer && attempt(() => new URL(referrer, location.href).origin === location.origin, false);
    return isOurs ? tidyPath(referrer) : referrer;
  }

  function tidyPayload(payload) {
    const tidy = { ...payload };
    if (typeof tidy.url === 'string') tidy.url = tidyPath(tidy.url);
    if (typeof tidy.referrer === 'string') tidy.referrer = tidyReferrer(tidy.referrer);
    return tidy;
  }

  /** Hands the queue to the tracker, and tells whether there was one to take it. */
  function flush() {
    const tracker = window.umami;
    if (typeof tracker?.track !== 'function') return false;
    for (const deliver of queue.splice(0)) attempt(() => deliver(tracker));
    return true;
  }

  function watchForTracker() {
    if (watching) return;
    watching = true;
    for (const moment of ['DOMContentLoaded', 'load', 'pagehide']) window.addEventListener(moment, flush);
    let tries = 0;
    const timer = setInterval(() => {
      if (flush() || ++tries >= WAIT_TRIES) clearInterval(timer);
    }, WAIT_MS);
  }

  function send(deliver) {
    if (optedOut) return;
    flush();
    if (queue.length < QUEUE_MAX) queue.push(deliver);
    if (!flush()) watchForTracker();
  }

  function track(name, data) {
    const event = slug(name);
    const properties = flatten(data);
    if (event) send((tracker) => (properties ? tracker.track(event, properties) : tracker.track(event)));
  }

  function identify(traits) {
    // The tracker would take an id for the identity of the visitor.
    const anonymous = isObject(traits) && flatten({ ...traits, id: null });
    if (anonymous) send((tracker) => tracker.identify?.(anonymous));
  }

  function display() {
    const installed = navigator.standalone === true || window.matchMedia?.('(display-mode: standalone)').matches;
    return installed ? 'standalone' : 'browser';
  }

  function sessionTraits() {
    const meta = (name) => document.querySelector(`meta[name="kova-${name}"]`)?.content || null;
    const flag = (name) => meta(name) && meta(name) === 'yes';
    return flatten({ campus: meta('campus'), ical: flag('ical'), push: flag('push') });
  }

  window.kovaTrack = (name, data) => attempt(() => track(name, data));
  window.kovaIdentify = (traits) => attempt(() => identify(traits));
  window.kovaBeforeSend = (_type, payload) =>
    isObject(payload) ? attempt(() => tidyPayload(payload), payload) : payload;
  window.kovaPage = tidyPath;
  window.kovaDisplay = display;

  attempt(() => {
    const traits = sessionTraits();
    if (traits) identify({ ...traits, display: display() });
    track('app-open', { display: display(), page: tidyPath(location.href) });
  });
})();
