// The attendance sheets that the school posts in a Moodle course: one PDF for each student who has one, in a folder
// for each campus, named after its owner.
import { moodle, moodleError, sheetCourse, userOfToken, webServiceFunctions } from './moodle.js';
import { writePdf } from './pdf.js';
import { answer, demand } from './web/answers.js';
import { groupOf } from './world/groups.js';
import { accounts } from './world/people.js';

const tafs = ['Data Science', 'Réseaux & Sécurité', 'Systèmes embarqués'];
const filePath = '/webservice/pluginfile.php/{context}/mod_folder/content/0/{name}';
const contextId = 48210;

const campusOf = (student) => groupOf(student).campus.toUpperCase();
/** The TAF of a student's group, as the sheets print it. */
export const tafOf = (student) => tafs[Number(student.groupId) % tafs.length];

/** What a sheet says of its student, and the course units it lists. */
export function sheetFacts(student) {
  return {
    formation: 'FISE A2',
    campus: campusOf(student),
    lastName: student.lastName,
    firstName: student.firstName,
    taf: tafOf(student),
    units: groupOf(student).units.map(({ code, title }) => ({ code, title })),
  };
}

const fileNamePart = (name) => name.replace(/[ ']/g, '-');

function sheetFileName({ lastName, firstName, sheetExtension = 'pdf' }) {
  return `${fileNamePart(lastName)}_${fileNamePart(firstName)}_feuille_emargement_FISE_A2.${sheetExtension}`;
}

/** The PDF of a student's sheet, as the school posts it. */
export function sheetPdf(student) {
  const facts = sheetFacts(student);
  const label = (y, name, value) => ({
    y,
    cells: [
      { x: 50, text: name },
      { x: 200, text: value },
    ],
  });
  const units = facts.units.map(({ code, title }, index) => ({
    y: 330 + 16 * index,
    cells: [
      { x: 50, text: title },
      { x: 400, text: code },
    ],
  }));
  return writePdf([
    { y: 60, cells: [{ x: 50, text: "FEUILLE D'ÉMARGEMENT", size: 16 }] },
    label(110, 'FORMATION', facts.formation),
    label(130, 'CAMPUS', facts.campus),
    label(150, 'NOM', facts.lastName),
    label(170, 'PRENOM', facts.firstName),
    label(190, 'TAF', facts.taf),
    { y: 230, cells: [{ x: 50, text: 'IMPORTANT : une feuille par semaine, signée à chaque séance.' }] },
    {
      y: 300,
      cells: [
        { x: 50, text: 'UE' },
        { x: 400, text: 'CODE UE' },
      ],
    },
    ...units,
    { y: 340 + 16 * units.length, cells: [{ x: 50, text: 'Possibilité de rassembler plusieurs créneaux' }] },
  ]);
}

// Besides the demo student's sheet, the course holds a namesake's of each demo student, whose sheet is not theirs, and
// the administrator's sheet, posted as a word-processor file that cannot be read.
const namesakes = [
  { ...accounts.admin, sheetExtension: 'docx' },
  { ...accounts.demo, id: '9042', firstName: 'Paul' },
  { ...accounts.demo2, id: '9043', firstName: 'Yann' },
];
const owners = [...Object.values(accounts).filter(({ hasSheet }) => hasSheet), ...namesakes];
const files = new Map(owners.map((student) => [sheetFileName(student), student]));

function courseContents() {
  const folders = new Map();
  for (const [name, student] of files) {
    const folder = `Feuilles ${campusOf(student)} FISE A2`;
    folders.set(folder, [...(folders.get(folder) ?? []), name]);
  }
  const modules = [...folders].map(([folder, names], index) => ({
    id: 9100 + index,
    name: folder,
    modname: 'folder',
    contents: names.map((name) => ({
      type: 'file',
      filename: name,
      fileurl: `${moodle.origin}${filePath.replace('{context}', contextId).replace('{name}', encodeURIComponent(name))}?forcedownload=1`,
      mimetype: 'application/pdf',
    })),
  }));
  return [
    { id: 1, name: 'Généralités', modules: [{ id: 9000, name: 'Annonces', modname: 'forum' }] },
    { id: 2, name: 'Feuilles', modules },
  ];
}

webServiceFunctions.set('core_course_get_contents', (query) => {
  if (query.get('courseid') !== String(sheetCourse.id)) return moodleError('invalidrecord', 'Cours introuvable');
  return courseContents();
});

moodle.get(filePath, ({ parameters, query }) => {
  demand(userOfToken(query.get('token')), 'token must be valid', 403);
  const student = demand(files.get(parameters.name), 'no such file', 404);
  return answer(sheetPdf(student), 'application/pdf');
});
