import { getJson, withQuery } from '../lib/api.js';
import { byId, element, fill } from '../lib/dom.js';
import { compareFrench, counted } from '../lib/format.js';
import { initials, portrait } from '../lib/portrait.js';

const rosterToggle = byId('roster-toggle');
const rosterPeople = byId('roster-people');

/** The roster on offer: its course, its names, and whether its cards have been asked for. */
let roster = null;

function distinctNames(learners) {
  const names = new Map();
  for (const learner of learners) {
    const name = learner.replace(/\s+/g, ' ').trim();
    if (name && !names.has(name.toLowerCase())) names.set(name.toLowerCase(), name);
  }
  return [...names.values()].sort(compareFrench);
}

function unfoldRoster(open) {
  rosterPeople.hidden = !open;
  rosterToggle.setAttribute('aria-expanded', open);
}

function personCard({ name, id_objet: id }) {
  const placeholder = element('span.person-initials.roster-initials', initials(name, 2));
  return element(
    'div.person-card.roster-card',
    portrait(id, 'img.person-photo.roster-photo', placeholder),
    element('span.person-name', name),
  );
}

/** The people as the directory knows them, or their bare names when the server cannot tell. */
async function rosterMembers({ course, names }) {
  const answer = await getJson(withQuery('/api/event/roster', { id: course.id, date: course.date })).catch(() => null);
  return answer?.ok && answer.members?.length ? answer.members : names.map((name) => ({ name }));
}

async function buildRoster() {
  const asked = roster;
  asked.built = true;
  fill(rosterPeople, element('p.roster-loading', 'Chargement…'));
  const members = await rosterMembers(asked);
  if (roster !== asked) return;
  fill(rosterPeople, members.map(personCard));
  rosterToggle.textContent = counted(members.length, 'inscrit');
}

export function resetRoster() {
  roster = null;
  byId('modal-roster').classList.add('hidden');
  fill(rosterPeople);
  unfoldRoster(false);
}

export function offerRoster(course, learners) {
  const names = distinctNames(learners);
  if (!names.length) return;
  roster = { course, names, built: false };
  rosterToggle.textContent = counted(names.length, 'inscrit');
  byId('modal-roster').classList.remove('hidden');
}

rosterToggle.addEventListener('click', () => {
  const open = rosterPeople.hidden;
  unfoldRoster(open);
  if (!open) return;
  if (!roster.built) buildRoster();
  kovaTrack('planning-roster-expand', { count: roster.names.length });
});
