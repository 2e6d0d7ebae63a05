// A person: { id, firstName, lastName, name, email, role, groupId, hasPhoto }. `role` is "student", "teacher" or
// "staff"; ids are texts of digits. Those who can sign in also have `login` and `password`.
import { originOf, schoolDomain } from '../hosts.js';
import { seeded } from './random.js';

export const groupCount = 90;
const studentCount = 2700;
const teacherCount = 240;
const staffCount = 60;

const firstNames = `Adèle, Agathe, Aïcha, Alban, Amélie, Anaïs, Antoine, Apolline, Armand, Aurélien, Baptiste, Bérénice,
  Bilal, Capucine, Céleste, Chloé, Clément, Corentin, Daphné, Diego, Éloïse, Élouan, Émile, Enora, Erwan, Fanny, Farid,
  François, Gaël, Garance, Gwenaëlle, Hélène, Hugo, Inès, Iris, Jean Pierre, Jean-Baptiste, Jérôme, Joséphine, Karim,
  Léa, Léonie, Linh, Loïc, Lucie, Maël, Malo, Marie-Ange, Mathis, Maëlys, Nadia, Nolwenn, Océane, Oscar, Pénélope,
  Quentin, Raphaël, Romane, Salomé, Sofiane, Soizic, Théo, Timothée, Valentine, Wassim, Yann, Ysé, Zoé`.split(/,\s+/);

const lastNames = `ABGRALL, ANDRÉ, AUBERT, BARBIER, BEN SALEM, BERTHELOT, BLANCHARD, BOUCHER, BRIAND, CARPENTIER,
  CHEVALIER, COLIN, D'ARGENT, DA SILVA, DE LA TOUR, DIALLO, DUBOIS, DUPRÉ, ÉTIENNE, FAURE, FERRAND, FONTAINE, GARNIER,
  GAUTIER, GUÉGUEN, GUILLOU, HAMON, HÉBERT, HUET, JACQUET, JÉZÉQUEL, JOLY, KERBRAT, KONÉ, L'HÔTE, LACROIX, LE BIHAN,
  LE FLOC'H, LE GOFF, LEFÈVRE, LEMAÎTRE, MARCHAND, MARTIN, MÉNARD, MOREAU-LEGRAND, MÜLLER, NGUYEN, NOËL, O'NEIL, OLLIVIER,
  PASQUIER, PÉRON, PICARD, QUÉRÉ, RENAUD, RIVIÈRE, ROUSSEL, SANCHEZ, TANGUY, THÉBAULT, TRAORÉ, VALLÉE, VIDAL,
  WEBER`.split(/,\s+/);

function mailPart(name) {
  const plain = name.normalize('NFD').toLowerCase();
  return plain.replace(/[ ']/g, '-').replace(/[^a-z0-9-]/g, '');
}

function person(id, firstName, lastName, facts) {
  const email = `${mailPart(firstName)}.${mailPart(lastName)}@${schoolDomain}`;
  return { id: String(id), firstName, lastName, name: `${firstName} ${lastName}`, email, hasPhoto: true, ...facts };
}

function account(login, id, firstName, lastName, facts) {
  return person(id, firstName, lastName, { login, password: login, role: 'student', groupId: '7', ...facts });
}

export const accounts = {
  demo: account('demo', 42, 'Camille', 'LE GUÉRIN', {
    feedUrl: `${originOf('cal')}/veldcal/getics?login=demo&check=5f1c0b7e9a2d4c68`,
    hasSheet: true,
  }),
  // Moodle forgets this student's launch during the sign-on, so the launch page has to be opened a second time.
  demo2: account('demo2', 43, 'Noé', "D'ARVOR", { landsOnMoodleDashboard: true }),
  admin: account('admin', 1, 'Margaux', 'KERJEAN', { groupId: '1' }),
  // The identity provider asks this student's consent with buttons and a box to remember the choice, left unticked.
  demo3: account('demo3', 45, 'Maïwenn', 'LE ROUX', { consentWithButtons: true }),
};

/** A classmate of the demo students whose name is harmful to a page that takes it for markup. */
export const personWithMarkup = person(44, '<img src=x onerror=alert(1)>', 'ROY & <b>FILS</b>', {
  role: 'student',
  groupId: '7',
});

function crowd(size) {
  const random = seeded('people');
  const names = random.shuffled(firstNames.flatMap((first) => lastNames.map((last) => [first, last])));
  return names.slice(0, size).map(([first, last], index) => {
    const role = index < teacherCount ? 'teacher' : index < teacherCount + staffCount ? 'staff' : 'student';
    const groupId = role === 'student' ? String((index % groupCount) + 1) : '';
    return person(1000 + index, first, last, { role, groupId, hasPhoto: random.below(40) > 0 });
  });
}

const named = [...Object.values(accounts), personWithMarkup];

export const people = [...named, ...crowd(studentCount + teacherCount + staffCount - named.length)];
export const students = people.filter(({ role }) => role === 'student');
export const teachers = people.filter(({ role }) => role === 'teacher');

const peopleById = new Map(people.map((someone) => [someone.id, someone]));

export const personById = (id) => peopleById.get(id);

/** Gives an account another password, until `forgetPasswordChanges`. */
export function changePassword(login, password) {
  accounts[login].password = password;
}

export function forgetPasswordChanges() {
  for (const account of Object.values(accounts)) account.password = account.login;
}

/** The person who signs in with this login, given bare or with the school's mail domain. */
export function accountOf(typed) {
  return Object.values(accounts).find(({ login }) => [login, `${login}@${schoolDomain}`].includes(typed.toLowerCase()));
}
