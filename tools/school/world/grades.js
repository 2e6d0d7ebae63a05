// A student's report: { units: [{ unit, evaluations, resit? }] }, an evaluation being { subject, coefficient, grade },
// where `grade` is a number or undefined and `resit` a list of evaluations. Only `demo` has grades.
import { courseUnits } from './course-units.js';
import { resultsOf } from './groups.js';
import { accounts } from './people.js';
import { seeded } from './random.js';

const subjects = ['Contrôle continu', 'Examen final', 'Projet', 'TP noté', "Épreuve d'oral", 'Devoir surveillé'];
const coefficients = [1, 1, 2, 1.5, 0.5, 3];

function evaluations(random, count) {
  return random
    .shuffled(subjects)
    .slice(0, count)
    .map((subject) => ({
      subject,
      coefficient: random.pick(coefficients),
      grade: 8 + random.below(46) / 4,
    }));
}

// Besides ordinary units, demo has one failed and passed at the re-sit, one failed outright, one with nothing graded
// yet, one whose marks were entered as 0.1 and 0.2 of the whole, and an elective that the hub does not know of.
function reportOfDemo() {
  const random = seeded('grades of demo');
  const results = resultsOf(accounts.demo);
  const units = results.map(({ unit }) => ({ unit, evaluations: evaluations(random, 2 + random.below(3)) }));
  // Last year's fifth unit was failed; this year's have begun.
  const resat = units[4];
  const [failed, halfGraded, ungraded, tenths] = units.slice(results.length - 8);
  resat.evaluations = [
    { subject: 'Examen final', coefficient: 2, grade: 7.5 },
    { subject: 'Projet', coefficient: 1, grade: 9 },
  ];
  resat.resit = [{ subject: 'Examen de rattrapage', coefficient: 1, grade: 12 }];
  failed.evaluations = [{ subject: 'Examen final', coefficient: 1, grade: 3.5 }];
  failed.resit = [{ subject: 'Examen de rattrapage', coefficient: 1, grade: 6 }];
  halfGraded.evaluations.push({ subject: 'Soutenance', coefficient: 2, grade: undefined });
  ungraded.evaluations = ungraded.evaluations.map((evaluation) => ({ ...evaluation, grade: undefined }));
  tenths.evaluations = [
    { subject: 'Partiel', coefficient: 0.1, grade: 10 },
    { subject: 'Rendu', coefficient: 0.2, grade: 10 },
  ];

  const known = new Set(results.map(({ unit }) => unit));
  const elective = courseUnits.find((unit) => unit.domain.catalogueId === 159 && !known.has(unit));
  units.push({ unit: elective, evaluations: evaluations(random, 2) });
  return { units };
}

const reports = new Map([[accounts.demo.id, reportOfDemo()]]);

export const reportOf = (student) => reports.get(student.id) ?? { units: [] };
