// Finds the address of the student's calendar feed. The hub's locator answers only on the school's network, so the
// browser tries first, then the server, and last the student is asked.
import { jsonOrEmpty, sendJson, successOf } from '../lib/api.js';
import { byId } from '../lib/dom.js';

const banner = byId('ical-manual');

function saveFeed(url) {
  return sendJson('POST', '/api/ical/feed', { url });
}

// Any other header would call for a pre-flight, which the hub does not answer.
async function askHub() {
  const located = await fetch(`${banner.dataset.hub}/veldtools/export-ics/ws-getICSlocation.php`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: `login=${encodeURIComponent(banner.dataset.email)}`,
  });
  const { yes, answer } = await (await successOf(located)).json();
  if (!yes || !answer) return false;
  await saveFeed(answer);
  return true;
}

async function askServer() {
  const { ok } = await (await sendJson('POST', '/api/ical/discover')).json();
  if (ok === true) location.reload();
  else banner.hidden = false;
}

async function saveTypedFeed(event) {
  event.preventDefault();
  const message = byId('ical-manual-msg');
  try {
    const { ok, error } = await jsonOrEmpty(await saveFeed(byId('ical-manual-url').value.trim()));
    if (ok === true) location.reload();
    else message.textContent = error || "Cette adresse n'a pas pu être enregistrée.";
  } catch {
    message.textContent = 'Réseau indisponible, réessaie.';
  }
}

async function captureFeed() {
  const found = await askHub().catch(() => false);
  // A failure here only puts the search off until the next visit.
  if (!found) await askServer().catch(() => {});
}

byId('ical-manual-form').addEventListener('submit', saveTypedFeed);
captureFeed();
