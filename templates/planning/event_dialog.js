import { getJson, withQuery } from '../lib/api.js';
import { Dialog } from '../lib/dialog.js';
import { byId, element, fill, isHttps } from '../lib/dom.js';
import { timeText } from './calendar.js';
import { offerRoster, resetRoster } from './roster.js';

const NOTHING = '—';
const LOADING = 'Chargement...';
const STAFF_DIRECTORY = 133;

const eventDialog = new Dialog(byId('event-modal'));
const details = new Map();

/** Counts the openings, so that a late answer cannot fill a dialog that has moved on. */
let opening = 0;

function showDialog({ title, time, type, place, teachers, description, link, linkText }) {
  opening++;
  fill(byId('modal-title'), title);
  fill(byId('modal-time'), time);
  fill(byId('modal-type'), type || NOTHING);
  fill(byId('modal-location'), place);
  fill(byId('modal-teacher'), teachers);
  fill(byId('modal-desc'), description);
  byId('modal-desc-row').hidden = description === null;
  byId('modal-moodle-row').hidden = !isHttps(link);
  if (isHttps(link)) Object.assign(byId('modal-moodle'), { href: link, textContent: linkText });
  resetRoster();
  eventDialog.open();
}

function teacherLinks(teachers = []) {
  const names = teachers.map((name) => name.trim()).filter(Boolean);
  if (!names.length) return NOTHING;
  return names.map((name, index) => [
    index > 0 && ', ',
    element('a.modal-annuaire-link', { href: withQuery('/annuaire', { dir: STAFF_DIRECTORY, q: name }) }, name),
  ]);
}

function roomOf(course, detail) {
  const code = detail.location || course.location;
  if (!code || !detail.room_id) return code || NOTHING;
  const href = withQuery('/carte', { room: detail.room_id, code, date: course.date });
  return [element('a.modal-annuaire-link', { href }, code), element('span.room-hint', '· voir sur la carte')];
}

/** Empty when it cannot be had; it is then asked for again the next time. */
async function detailOf({ id, date }) {
  if (!id || !date) return {};
  const key = `detail:${id}:${date}`;
  try {
    if (!details.has(key)) details.set(key, await getJson(withQuery('/api/event/detail', { id, date })));
    return details.get(key);
  } catch {
    return {};
  }
}

export async function openCourse(course) {
  showDialog({
    title: [course.title, course.subtitle].filter(Boolean).join(' — '),
    time: timeText(course),
    type: course.event_type,
    place: course.location || LOADING,
    teachers: course.teachers?.length ? teacherLinks(course.teachers) : LOADING,
    description: '',
    link: course.moodle_url,
    linkText: 'Ouvrir dans Moodle',
  });
  kovaTrack('planning-event-open', {
    type: course.event_type ?? '',
    ue: course.ue_code ?? '',
    moodle: Boolean(course.moodle_url),
  });

  const ours = opening;
  const detail = await detailOf(course);
  if (ours !== opening) return;
  fill(byId('modal-teacher'), teacherLinks(detail.teachers));
  fill(byId('modal-location'), roomOf(course, detail));
  offerRoster(course, detail.learners ?? []);
}

function associationTime({ date, start, end }) {
  const day = `${date.slice(6, 8)}/${date.slice(4, 6)}`;
  if (!start) return `${day} (journée)`;
  return `${day} ${start.slice(0, 5)}${end ? ` - ${end.slice(0, 5)}` : ''}`;
}

export function openAssociationEvent(event) {
  showDialog({
    title: event.title,
    time: associationTime(event),
    type: event.asso_name,
    place: event.location || NOTHING,
    teachers: NOTHING,
    description: event.description || null,
    link: event.url,
    linkText: "Ouvrir l'événement",
  });
  kovaTrack('planning-asso-open', { asso: event.asso_slug });
}
