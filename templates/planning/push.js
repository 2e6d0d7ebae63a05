// The opt-in for push notifications. Its button stays hidden unless both the browser and the server offer them.
import { getJson, jsonOrEmpty, sendJson } from '../lib/api.js';
import { byId } from '../lib/dom.js';

const button = byId('btn-push');

function browserOffersPush() {
  const supported = 'serviceWorker' in navigator && 'PushManager' in window && 'Notification' in window;
  // An iPad calls itself a Mac, and only its touch screen gives it away.
  const { userAgent, maxTouchPoints } = navigator;
  const appleMobile = /iPad|iPhone|iPod/.test(userAgent) || (/Macintosh/.test(userAgent) && maxTouchPoints > 1);
  return supported && (!appleMobile || window.kovaDisplay?.() === 'standalone');
}

function keyBytes(base64url) {
  const base64 = base64url.replaceAll('-', '+').replaceAll('_', '/');
  return Uint8Array.from(atob(base64.padEnd(Math.ceil(base64.length / 4) * 4, '=')), (byte) => byte.charCodeAt(0));
}

function reflect(subscription) {
  const on = subscription !== null;
  button.classList.toggle('is-on', on);
  button.setAttribute('aria-pressed', on);
  button.title = on ? 'Notifications activées' : 'Activer les notifications';
}

async function serverKeeps(subscription) {
  const answer = await sendJson('POST', '/api/push/subscribe', subscription).catch(() => null);
  return Boolean(answer?.ok) && (await jsonOrEmpty(answer)).ok === true;
}

async function subscribe(pushManager, key) {
  if ((await Notification.requestPermission()) !== 'granted') return { ok: false, reason: 'refus' };
  const subscription = await pushManager.subscribe({ userVisibleOnly: true, applicationServerKey: keyBytes(key) });
  if (await serverKeeps(subscription)) return { ok: true };
  await subscription.unsubscribe();
  return { ok: false, reason: 'serveur' };
}

async function toggle(pushManager, key) {
  const subscription = await pushManager.getSubscription();
  if (subscription) {
    await subscription.unsubscribe();
    await sendJson('POST', '/api/push/unsubscribe', { endpoint: subscription.endpoint });
    kovaTrack('planning-push-unsubscribe');
  } else {
    kovaTrack('planning-push-subscribe', await subscribe(pushManager, key));
  }
}

async function offerPush() {
  const { enabled, key } = await getJson('/api/push/vapid-public-key');
  if (enabled !== true || !key) return;
  const { pushManager } = await navigator.serviceWorker.ready;
  const subscription = await pushManager.getSubscription();
  if (subscription) serverKeeps(subscription);
  reflect(subscription);

  button.hidden = false;
  button.addEventListener('click', async () => {
    button.disabled = true;
    // However far it got, the button then shows how things stand.
    await toggle(pushManager, key).catch(() => {});
    reflect(await pushManager.getSubscription());
    button.disabled = false;
  });
}

if (browserOffersPush()) offerPush().catch(() => {});
