import { element } from '../lib/dom.js';
import { fixed, letterClass, weightedMean } from './scale.js';

const YEAR_ORDER = ['1A', '2A', '3A', 'Autre'];
const YEAR_BY_DIGIT = { 1: '1A', 2: '2A', 3: '3A' };

/** "INF210" is of the second year: the first digit after the capitals tells. */
function yearOf(code) {
  const digit = /[A-Z]+(\d)/.exec(code ?? '')?.[1];
  return YEAR_BY_DIGIT[digit] ?? 'Autre';
}

/** A whole number as it is, a fraction as the report writes it: "coeff 0.1" must not read "coeff 0". */
function plainNumber(number) {
  return Number.isInteger(number) ? String(number) : String(Number(number.toFixed(2)));
}

function letterBadge(letter) {
  return letter && letter !== '—'
    ? element(`span.letter-grade.${letterClass('letter', letter)}`, letter)
    : element('span.letter-grade', '—');
}

function unitRows(unit) {
  const unitRow = element(
    'tr.ue-row',
    element('td', unit.ue_code, unit.is_rattrapage && element('span.rattrapage-tag', '(ratt.)')),
    element('td', fixed(unit.weighted_average, 2)),
    element('td', letterBadge(unit.letter_grade)),
    element('td', fixed(unit.ects, 1)),
  );
  const evaluationRows = unit.evaluations.map((evaluation) =>
    element(
      'tr.eval-row',
      element('td', evaluation.subject),
      typeof evaluation.grade === 'number'
        ? element('td.eval-grade', evaluation.grade.toFixed(2))
        : element('td.eval-no-grade', '--'),
      element('td', `coeff ${plainNumber(evaluation.coefficient)}`),
      element('td'),
    ),
  );
  return [unitRow, evaluationRows];
}

function yearSection(name, units) {
  const counted = units.map((unit) => ({ ...unit, graded: typeof unit.weighted_average === 'number' }));
  const average = weightedMean(counted, (unit) => unit.weighted_average);
  const gpa = weightedMean(counted, (unit) => unit.gpa_coeff);
  const total = units.reduce((sum, unit) => sum + unit.ects, 0);
  return element(
    'section.semester-section',
    element(
      'div.semester-header',
      element('h3', name),
      element('span', 'Moy. ', element('strong', fixed(average, 2)), '/20'),
      element('span', 'NVX ', element('strong', fixed(gpa, 2))),
      element('span', `${plainNumber(total)} ECTS`),
    ),
    element(
      'table.ue-table',
      element(
        'thead',
        element(
          'tr',
          ['UE', 'Moyenne', 'NVX', 'ECTS'].map((title) => element('th', title)),
        ),
      ),
      element('tbody', units.map(unitRows)),
    ),
  );
}

export function yearSections(units) {
  return YEAR_ORDER.map((name) => [name, units.filter((unit) => yearOf(unit.ue_code) === name)])
    .filter(([, inYear]) => inYear.length > 0)
    .map(([name, inYear]) => yearSection(name, inYear));
}
