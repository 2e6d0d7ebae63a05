import { getJson } from '../lib/api.js';
import { element } from '../lib/dom.js';
import { portrait } from '../lib/portrait.js';
import { hoursText } from './hours.js';

const MEDALS = ['🥇', '🥈', '🥉'];
const PODIUM_ORDER = [1, 0, 2];
const GRID_SIZE = 6;

/** The staff directory, asked for once; a failure only costs the photos. */
let staff;
export function loadStaff() {
  staff ??= getJson('/api/annuaire/search?dir=133')
    .then((answer) => answer.entries ?? [])
    .catch(() => []);
  return staff;
}

function normalized(name) {
  return name
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .replaceAll('\u00a0', ' ')
    .trim()
    .toLowerCase()
    .replace(/\s+/g, ' ');
}

/** The directory id of a teacher whose portal id is unknown: the same name, else the entry with all its words. */
function staffId(name, entries) {
  const wanted = normalized(name);
  const words = wanted.split(' ').filter((word) => word.length >= 2);
  if (words.length < 2) return undefined;
  const same = entries.find((entry) => normalized(entry.name ?? '') === wanted);
  if (same) return same.id_objet;
  let best;
  let fewestExtra = Infinity;
  for (const entry of entries) {
    const entryWords = normalized(entry.name ?? '').split(' ');
    if (!words.every((word) => entryWords.includes(word))) continue;
    const extra = entryWords.length - words.length;
    if (extra < fewestExtra) [best, fewestExtra] = [entry, extra];
  }
  return best?.id_objet;
}

function initialsOf(name) {
  const words = name.split(/[ \u00a0]+/).filter(Boolean);
  return words
    .slice(0, 2)
    .map(([first]) => first)
    .join('')
    .toUpperCase();
}

function teacherCard([name, hours], rank, photoId) {
  const initials = element('span.teacher-initials', initialsOf(name));
  const photo = photoId ? portrait(photoId, 'img.teacher-photo', initials, name) : initials;
  const card = element(
    `a.teacher-card${rank < 3 ? `.teacher-rank-${rank}` : ''}`,
    rank < 3 && element('span.teacher-medal', { 'aria-hidden': 'true' }, MEDALS[rank]),
    photo,
    element('span.teacher-name', name.replaceAll('\u00a0', ' ')),
    element('span.teacher-hours', hoursText(hours)),
  );
  if (photoId) card.href = '/annuaire';
  return card;
}

/** The podium of the first three, then the cards of the next six. */
export async function teacherSection(stats) {
  const entries = await loadStaff();
  const photoOf = (name) => stats.teacher_photos?.[name] ?? staffId(name, entries);
  const cards = stats.top_teachers.map((teacher, rank) => teacherCard(teacher, rank, photoOf(teacher[0])));
  const podium = element(
    'div.teacher-podium',
    PODIUM_ORDER.map((rank) => cards[rank]),
  );
  const rest = cards.slice(3, 3 + GRID_SIZE);
  return [podium, rest.length > 0 && element('div.teachers-grid', rest)];
}
