import { errorText, getJson, getJsonOrSignIn, sendJson, withQuery } from '../lib/api.js';
import { byId, element, fill } from '../lib/dom.js';
import { dayDigits, twoDigits } from '../lib/format.js';
import { readPreference, writePreference } from '../lib/storage.js';
import { dayRows, frenchDay, pinFor, setPinLook } from './rooms.js';

const CAMPUS_ZOOM = 18;
const ROOM_ZOOM = 20;
const RETRY_MS = 2500;
const PANEL_CONNECTION_LOST = 'Connexion perdue, réessaie.';

const mapNode = byId('map');
const ADMIN = mapNode.dataset.admin === 'true';
const CAMPUSES = JSON.parse(mapNode.dataset.campuses);
const params = new URLSearchParams(window.location.search);

const pins = new Map();
let selectedId;
let greenPins = [];
let armed;
let knownRooms = [];
let retryTimer;
let latestSelection = 0;

const campusOf = (key) => CAMPUSES.find((campus) => campus.key === key) ?? CAMPUSES[0];
const storedCampus = readPreference('kova_campus');
let campus = campusOf(storedCampus);

const map = window.L.map(mapNode).setView([campus.lat, campus.lon], CAMPUS_ZOOM);
// Tiles exist up to 19; at 20 the map stretches them.
window.L.tileLayer(mapNode.dataset.tiles, {
  maxZoom: ROOM_ZOOM,
  maxNativeZoom: 19,
  attribution: '&copy; OpenStreetMap',
}).addTo(map);

function now() {
  const date = new Date();
  return { day: dayDigits(date), time: `${twoDigits(date.getHours())}${twoDigits(date.getMinutes())}` };
}

// Campus

function corner(position, node) {
  const control = window.L.control({ position });
  control.onAdd = () => {
    window.L.DomEvent.disableClickPropagation(node);
    window.L.DomEvent.disableScrollPropagation(node);
    return node;
  };
  control.addTo(map);
}

const campusButtons = CAMPUSES.map((entry) =>
  element(
    'button',
    { type: 'button', dataset: { campus: entry.key }, className: entry === campus ? 'on' : '' },
    entry.label,
  ),
);

function showCampus(entry, animate) {
  campus = entry;
  map.setView([entry.lat, entry.lon], CAMPUS_ZOOM, { animate });
  for (const button of campusButtons) button.classList.toggle('on', button.dataset.campus === entry.key);
}

function setUpCampusSwitch() {
  const node = element('div.campus-switch', campusButtons);
  node.addEventListener('click', (event) => {
    const key = event.target.closest('button')?.dataset.campus;
    if (!key) return;
    writePreference('kova_campus', key);
    showCampus(campusOf(key), true);
    window.kovaTrack?.('carte-campus', { campus: key });
  });
  corner('topright', node);
  if (storedCampus || params.has('room')) return;
  getJson('/api/user/campus')
    .then(({ campus: key }) => {
      const known = CAMPUSES.find((entry) => entry.key === key);
      if (known) showCampus(known, false);
    })
    .catch(() => {});
}

// A room's day

function closeDetail() {
  latestSelection += 1;
  byId('room-detail').hidden = true;
  setPinLook(pins.get(selectedId), 'selected', false);
  selectedId = undefined;
}

function showEvents(container, events) {
  const rows = dayRows(events);
  if (rows.length === 0) {
    fill(container, element('div.detail-empty', 'Aucun cours ce jour, salle libre.'));
    return;
  }
  fill(
    container,
    rows.map((event) =>
      element(
        'div.detail-row',
        element('span.detail-time', event.start.slice(0, 5)),
        element('span.detail-name', event.title),
      ),
    ),
  );
}

async function selectRoom(id, code, date) {
  const day = String(date ?? '').length === 8 ? String(date) : now().day;
  const selection = ++latestSelection;
  setPinLook(pins.get(selectedId), 'selected', false);
  selectedId = id;
  const pin = pins.get(id);
  if (pin) {
    setPinLook(pin, 'selected', true);
    map.setView(pin.marker.getLatLng(), Math.max(map.getZoom(), ROOM_ZOOM), { animate: true });
  }
  const events = element('div', 'Chargement…');
  const close = element('button.detail-close', { type: 'button', 'aria-label': 'Fermer' }, '×');
  close.addEventListener('click', closeDetail);
  const remove =
    ADMIN && pin ? element('button.btn-small.detail-remove', { type: 'button' }, 'Retirer de la carte') : null;
  remove?.addEventListener('click', () => removeRoom(id));
  const panel = byId('room-detail');
  fill(
    panel,
    close,
    element('div.detail-title', code),
    element('div.detail-date', `Planning — ${frenchDay(day)}`),
    !pin && element('div.detail-note', 'Salle non encore placée sur la carte.'),
    events,
    remove,
  );
  panel.hidden = false;
  window.kovaTrack?.('carte-room-open', { room: pin ? pin.code : 'inconnue', placed: Boolean(pin) });

  try {
    const answer = await getJsonOrSignIn(withQuery('/api/rooms/schedule', { id, date: day }));
    if (selection === latestSelection) showEvents(events, answer);
  } catch (error) {
    if (selection === latestSelection) events.textContent = errorText(error, PANEL_CONNECTION_LOST);
  }
}

// Pins

function addPin(room) {
  const existing = pins.get(room.id);
  if (existing) {
    existing.marker.setLatLng([room.lat, room.lon]);
    return existing;
  }
  const pin = pinFor(map, room, { draggable: ADMIN });
  pin.marker.on('click', () => selectRoom(room.id, pin.code, now().day));
  if (ADMIN) {
    let before;
    pin.marker.on('dragstart', () => {
      before = pin.marker.getLatLng();
    });
    pin.marker.on('dragend', async () => {
      const { lat, lng } = pin.marker.getLatLng();
      if (!(await savePosition(room.id, lat, lng))) pin.marker.setLatLng(before);
    });
  }
  pins.set(room.id, pin);
  return pin;
}

function removePin(id) {
  pins.get(id)?.marker.remove();
  pins.delete(id);
}

async function loadPins() {
  try {
    for (const room of await getJson('/api/rooms/map')) addPin(room);
  } catch {
    // Without pins the room list and the free rooms still work.
  }
}

// Free rooms

function clearGreen() {
  for (const pin of greenPins) setPinLook(pin, 'free', false);
  greenPins = [];
}

function closeFree() {
  clearTimeout(retryTimer);
  retryTimer = undefined;
  byId('free-panel').hidden = true;
  clearGreen();
}

function freeStatus(answer) {
  if (answer.pending > 0) return `Calcul en cours… ${answer.total - answer.pending}/${answer.total} salles`;
  return `${answer.free.length} libre(s) / ${answer.total}`;
}

function freeRows(answer, day) {
  if (answer.free.length === 0) return element('div.detail-empty', "Rien pour l'instant.");
  return answer.free.map((room) => {
    const row = element(
      'button.free-row',
      { type: 'button' },
      element('span.free-code', room.code),
      room.placed && element('span.free-onmap', 'sur la carte'),
    );
    row.addEventListener('click', () => selectRoom(room.id, room.code, day));
    return row;
  });
}

async function searchFree(form, results) {
  clearTimeout(retryTimer);
  retryTimer = undefined;
  const today = now();
  const time = form.time.value.replace(':', '') || today.time;
  const day = form.date.value.replaceAll('-', '') || today.day;
  try {
    const answer = await getJsonOrSignIn(withQuery('/api/rooms/free', { date: day, time }));
    if (byId('free-panel').hidden) return;
    clearGreen();
    for (const room of answer.free) {
      const pin = room.placed && pins.get(room.id);
      if (!pin) continue;
      setPinLook(pin, 'free', true);
      greenPins.push(pin);
    }
    fill(results, element('div.free-status', freeStatus(answer)), freeRows(answer, day));
    if (answer.pending > 0) {
      retryTimer = setTimeout(() => searchFree(form, results), RETRY_MS);
      return;
    }
    window.kovaTrack?.('carte-free-search', {
      hour: time.slice(0, 2),
      today: day === today.day,
      free: answer.free.length,
      total: answer.total,
    });
  } catch (error) {
    results.textContent = errorText(error, PANEL_CONNECTION_LOST);
  }
}

function openFree() {
  const panel = byId('free-panel');
  if (!panel.hidden) {
    closeFree();
    return;
  }
  const date = new Date();
  const close = element('button.detail-close', { type: 'button', 'aria-label': 'Fermer' }, '×');
  close.addEventListener('click', closeFree);
  const form = element(
    'form.free-form',
    element('input', { type: 'date', name: 'date', value: dayDigits(date, '-'), 'aria-label': 'Date' }),
    element('input', {
      type: 'time',
      name: 'time',
      value: `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`,
      'aria-label': 'Heure',
    }),
    element('button.btn-small.btn-primary', { type: 'submit' }, 'Chercher'),
  );
  const results = element('div', '…');
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    searchFree(form, results);
  });
  fill(panel, close, element('div.detail-title', 'Salles libres'), form, results);
  panel.hidden = false;
  searchFree(form, results);
  window.kovaTrack?.('carte-free-open');
}

function setUpFreeControl() {
  const button = element('button', { type: 'button' }, 'Salles libres');
  button.addEventListener('click', openFree);
  corner('topleft', element('div.free-ctrl', button));
}

// Placement, for administrators

const hint = byId('place-hint');

/** True when the server took the position; otherwise the hint tells why. */
async function savePosition(id, lat, lon) {
  try {
    const answer = await sendJson('POST', '/api/admin/rooms/map', { id, lat, lon });
    if (answer.ok) return true;
    const text = await answer.text().catch(() => '');
    hint.textContent = `Refusé : ${text || `erreur ${answer.status}`}.`;
  } catch (error) {
    hint.textContent = errorText(error, PANEL_CONNECTION_LOST);
  }
  return false;
}

function drawRoomList() {
  const filter = byId('room-filter').value.trim().toLowerCase();
  const shown = knownRooms.filter((room) => room.code.toLowerCase().includes(filter));
  if (knownRooms.length === 0) {
    fill(
      byId('room-list'),
      element(
        'div.detail-empty',
        "Aucune salle connue pour l'instant. Elles apparaissent à mesure que les cours sont consultés.",
      ),
    );
    return;
  }
  fill(
    byId('room-list'),
    shown.map((room) => {
      const placed = pins.has(room.id);
      const button = element(
        `button.carte-room${placed ? '.placed' : ''}${armed?.id === room.id ? '.armed' : ''}`,
        { type: 'button' },
        element('span.carte-room-dot'),
        element('span.carte-room-code', room.code),
        element('span.carte-room-state', placed ? '✓ placée' : 'à placer'),
      );
      button.addEventListener('click', () => {
        armed = room;
        hint.textContent = `Clique sur la carte pour placer ${room.code}.`;
        drawRoomList();
      });
      return button;
    }),
  );
}

async function loadRoomList() {
  knownRooms = await getJson('/api/rooms/list').catch(() => []);
  drawRoomList();
}

async function placeArmed({ latlng }) {
  if (!armed) return;
  const room = armed;
  armed = undefined;
  const previous = pins.get(room.id)?.marker.getLatLng();
  addPin({ ...room, lat: latlng.lat, lon: latlng.lng });
  if (await savePosition(room.id, latlng.lat, latlng.lng)) {
    hint.textContent = `${room.code} placée. Choisis-en une autre.`;
  } else if (previous) {
    pins.get(room.id).marker.setLatLng(previous);
  } else {
    removePin(room.id);
  }
  loadRoomList();
}

async function removeRoom(id) {
  if (!(await savePosition(id, null, null))) return;
  removePin(id);
  closeDetail();
  loadRoomList();
}

function setUpAdministration() {
  byId('admin-panel').hidden = false;
  byId('room-filter').addEventListener('input', drawRoomList);
  map.on('click', placeArmed);
  loadRoomList();
}

// Start

setUpCampusSwitch();
setUpFreeControl();
if (ADMIN) setUpAdministration();
await loadPins();
// The list that came first did not know which rooms have a pin.
if (ADMIN) drawRoomList();
if (params.has('room')) {
  const id = params.get('room');
  selectRoom(id, params.get('code') || pins.get(id)?.code || id, params.get('date'));
}
