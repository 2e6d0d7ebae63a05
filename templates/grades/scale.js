// The school's scale as the server applies it (core/grades/scales.cpp), for the marks that a student tries out.

export const DIPLOMA_CREDITS = 180;
const VALIDATING_LETTERS = ['A', 'B', 'C', 'D', 'E'];
const FAILED_LETTERS = ['Fx', 'F'];
export const SCHOOL_ORDER = ['A', 'B', 'C', 'D', 'E', 'Fx', 'F'];
export const STANDARD_ORDER = ['A', 'B+', 'B', 'B-', 'C+', 'C', 'C-', 'D', 'F'];

// Averages are sums of products: a difference below a billionth counts for nothing, as on the server.
const THRESHOLD_TOLERANCE = 1e-9;
const SCHOOL_STEPS = [
  [17, 'A', 4.0],
  [14, 'B', 3.8],
  [12, 'C', 3.5],
  [10, 'D', 3.0],
  [5, 'Fx', 0],
];

export function schoolLetter(average) {
  const step = SCHOOL_STEPS.find(([from]) => average >= from - THRESHOLD_TOLERANCE);
  return step ? { letter: step[1], points: step[2] } : { letter: 'F', points: 0 };
}

export const RESIT_LETTER = { letter: 'E', points: 2.5 };

/** "letter-bplus", "badge-fx". */
export function letterClass(prefix, letter) {
  return `${prefix}-${letter.toLowerCase().replace('+', 'plus').replace('-', 'minus')}`;
}

export const validates = (letter) => VALIDATING_LETTERS.includes(letter);
export const hasFailed = (letter) => FAILED_LETTERS.includes(letter);

/** Σ(points × credits) / Σ credits over the units that count, or null when none does. */
export function weightedMean(units, value) {
  const counted = units.filter((unit) => unit.graded);
  const credits = counted.reduce((sum, unit) => sum + unit.ects, 0);
  return credits > 0 ? counted.reduce((sum, unit) => sum + value(unit) * unit.ects, 0) / credits : null;
}

export function fixed(number, decimals) {
  return typeof number === 'number' && Number.isFinite(number) ? number.toFixed(decimals) : '--';
}
