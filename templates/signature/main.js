import { errorText, jsonOrEmpty, leaveForSignIn, sendJson } from '../lib/api.js';
import { byId, fill } from '../lib/dom.js';
import { counted } from '../lib/format.js';
import { expiredText, galleryCards, showEntry } from './library.js';
import { createPad } from './pad.js';

const page = byId('signature');
const VERSION = Number(page.dataset.version);
const MAX_POINTS = Number(page.dataset.maxPoints);
const MAX_CAPTURES = Number(page.dataset.maxCaptures);

const ui = {
  canvas: byId('sig-canvas'),
  hint: byId('sig-hint'),
  save: byId('sig-save'),
  undo: byId('sig-undo'),
  clear: byId('sig-clear'),
  live: byId('sig-live'),
  count: byId('sig-count'),
  message: byId('sig-msg'),
  empty: byId('sig-empty'),
  detail: byId('sig-detail'),
  gallery: byId('sig-gallery'),
  erase: byId('sig-delete'),
  parts: {
    trace: byId('sig-trace'),
    velocity: byId('sig-velocity'),
    facts: byId('sig-facts'),
    expiry: byId('sig-expiry'),
  },
};

const library = {
  signatures: [],
  max: MAX_CAPTURES,
  chosen: null,
  // Set by a refusal for want of a key: a record that cannot be opened refuses every save until it is erased.
  locked: false,
};

const pad = createPad(ui.canvas, MAX_POINTS, padChanged);

function say(text, tone) {
  ui.message.textContent = text;
  ui.message.dataset.tone = tone ?? '';
}

function liveText() {
  const { strokes, lastTime, overflow } = pad.state;
  const parts = [counted(strokes.length, 'trait'), counted(pad.pointCount(), 'point')];
  if (lastTime !== null) {
    parts.push(
      `${(lastTime / 1000).toLocaleString('fr-FR', { minimumFractionDigits: 1, maximumFractionDigits: 1 })} s`,
    );
  }
  if (overflow) parts.push('limite atteinte');
  return parts.join(' · ');
}

function updateControls() {
  const drawn = pad.state.strokes.length > 0;
  const full = library.signatures.length >= library.max;
  ui.save.disabled = !drawn || full;
  ui.undo.disabled = !drawn;
  ui.clear.disabled = !drawn;
  ui.hint.hidden = drawn;
  ui.live.textContent = liveText();
  ui.erase.hidden = library.signatures.length === 0 && !library.locked;
}

function padChanged() {
  pad.draw();
  updateControls();
}

/** Asks the signature API; a 404 sends the student back to the start. */
async function api(method, path = '', body) {
  const answer = await sendJson(method, `/api/signature${path}`, body);
  if (answer.status === 404) return leaveForSignIn();
  if (!answer.ok) {
    const refusal = await jsonOrEmpty(answer);
    throw Object.assign(new Error(refusal.message || `Erreur ${answer.status}`), { code: refusal.error });
  }
  return answer.json();
}

function choose(id) {
  library.chosen = id;
  showLibrary();
}

function showLibrary() {
  const { signatures, max } = library;
  if (!signatures.some((entry) => entry.id === library.chosen)) library.chosen = signatures[0]?.id ?? null;
  const chosen = signatures.find((entry) => entry.id === library.chosen);
  ui.detail.hidden = !chosen;
  ui.empty.hidden = Boolean(chosen);
  fill(ui.gallery, galleryCards(signatures, library.chosen, choose, eraseOne));
  if (chosen) showEntry(ui.parts, chosen);
  const full = signatures.length >= max;
  ui.count.textContent = `${signatures.length} / ${max} gestes enregistrés.${full ? ' Supprime-en un pour en ajouter un autre.' : ''}`;
  updateControls();
}

function showAnswer(answer) {
  library.signatures = answer.signatures;
  library.max = answer.max ?? MAX_CAPTURES;
  showLibrary();
  const expired = expiredText(answer.expired);
  if (expired) say(expired, 'bad');
}

async function save() {
  ui.save.disabled = true;
  say('Enregistrement…');
  const known = new Set(library.signatures.map((entry) => entry.id));
  try {
    const answer = await api('POST', '', pad.capture(VERSION));
    const added = answer.signatures.find((entry) => !known.has(entry.id));
    if (added) library.chosen = added.id;
    library.locked = false;
    showAnswer(answer);
    pad.reset();
    say(added ? 'Geste enregistré.' : 'Ce geste était déjà enregistré.', 'good');
    kovaTrack('signature-save', { ok: true, added: Boolean(added) });
  } catch (error) {
    if (error.code === 'no_key') library.locked = true;
    say(errorText(error), 'bad');
    kovaTrack('signature-save', { ok: false });
    updateControls();
  }
}

async function erase(path, done, scope) {
  try {
    const answer = await api('DELETE', path);
    library.locked = false;
    showAnswer(answer);
    say(done, 'good');
    kovaTrack('signature-delete', { scope });
  } catch (error) {
    say(errorText(error), 'bad');
  }
}

function eraseOne(id) {
  erase(`/${encodeURIComponent(id)}`, 'Geste supprimé. Les feuilles déjà téléchargées ne le reprennent plus.', 'one');
}

async function load() {
  try {
    showAnswer(await api('GET'));
  } catch (error) {
    say(errorText(error), 'bad');
  }
}

ui.save.addEventListener('click', save);
ui.undo.addEventListener('click', () => pad.undo());
ui.clear.addEventListener('click', () => pad.reset());
ui.erase.addEventListener('click', () => erase('', 'Tout a été supprimé.', 'all'));
window.addEventListener('resize', () => pad.draw());
padChanged();
load();
