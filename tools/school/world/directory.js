// The portal's two directories, as its grid lists them: sorted by family name, with the accounts that nobody has
// cleaned up yet among real people.
import { people, personById } from './people.js';

export const studentsDirectory = '134';
export const staffDirectory = '133';

/** A grid page holds this many rows. */
export const rowsPerPage = 20;

const entry = (id, firstName, lastName, facts) => ({ id: String(id), firstName, lastName, hasPhoto: false, ...facts });

// Rows that KOVA must leave out, and a family whose name only looks like one of them.
const oddities = [
  entry(9001, 'Compte', 'TEST'),
  entry(9002, 'Fiche', 'A SUPPRIMER'),
  entry(9003, 'Test', 'Candidat'),
  { ...entry(9004, 'Lucas', 'TESTARD'), hasPhoto: true },
];

const byName = (a, b) =>
  a.lastName.localeCompare(b.lastName, 'fr') || a.firstName.localeCompare(b.firstName, 'fr') || a.id - b.id;

const members = {
  [studentsDirectory]: [...people.filter(({ role }) => role === 'student'), ...oddities].sort(byName),
  [staffDirectory]: people.filter(({ role }) => role !== 'student').sort(byName),
};

export const isDirectory = (id) => Object.hasOwn(members, id);

/** Everybody that the directory `id` lists, in its order. */
export const directoryMembers = (id) => members[id];

/** The one that the grid shows with no address: one member in ten of the staff. */
export const hidesEmail = (person, directory) => directory !== staffDirectory || Number(person.id) % 10 === 3;

const folded = (text) => text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();

/** The portal's search: every member whose family or given name contains the term, whatever its case and accents. */
export function searchDirectory(id, term) {
  const wanted = folded(term.trim());
  if (!wanted) return directoryMembers(id);
  return directoryMembers(id).filter(({ firstName, lastName }) => folded(`${lastName} ${firstName}`).includes(wanted));
}

const oddityById = new Map(oddities.map((oddity) => [oddity.id, oddity]));

/** Anybody that a directory lists. */
export const memberById = (id) => personById(id) ?? oddityById.get(id);
