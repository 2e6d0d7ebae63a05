// A group: { id, name, campus, students, units, pastUnits }. Its students follow `units` together this school year.
import { courseUnits, unitByCode } from './course-units.js';
import { schoolYearOf, today } from './dates.js';
import { groupCount, students } from './people.js';
import { seeded } from './random.js';
import { campuses } from './rooms.js';

const demoUnits = ['INF110', 'INF120', 'MAT110', 'RES110', 'ELE110', 'SIG110', 'SHS110', 'LANG110'].map(unitByCode);
const pastUnitCount = 12;

export const groupsPerCampus = groupCount / campuses.length;

function group(index) {
  const id = String(index + 1);
  const drawn = seeded(`group ${id}`).shuffled(courseUnits);
  const units = id === '7' ? demoUnits : drawn.slice(0, demoUnits.length);
  return {
    id,
    name: `ING2 groupe ${id}`,
    campus: campuses[Math.floor(index / groupsPerCampus)],
    students: students.filter(({ groupId }) => groupId === id),
    units,
    pastUnits: drawn.filter((unit) => !units.includes(unit)).slice(0, pastUnitCount),
  };
}

export const groups = Array.from({ length: groupCount }, (_, index) => group(index));

export const groupOf = (student) => groups[student.groupId - 1];

/**
 * Every course unit of a student, oldest first: { unit, year, semester, passed }. Last year had semesters 5 and 6,
 * with one unit failed; `passed` is undefined for this year's, of semesters 7 and 8.
 */
export function resultsOf(student) {
  const { units, pastUnits } = groupOf(student);
  const thisYear = schoolYearOf(today());
  const ofYear = (list, year, firstSemester) =>
    list.map((unit, index) => ({
      unit,
      year: `${year}-${year + 1}`,
      semester: firstSemester + (index < list.length / 2 ? 0 : 1),
    }));
  const past = ofYear(pastUnits, thisYear - 1, 5).map((result, index) => ({ ...result, passed: index !== 4 }));
  return [...past, ...ofYear(units, thisYear, 7)];
}
