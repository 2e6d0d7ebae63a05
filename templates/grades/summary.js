import { element } from '../lib/dom.js';
import { DIPLOMA_CREDITS, fixed, hasFailed, letterClass, SCHOOL_ORDER, STANDARD_ORDER, validates } from './scale.js';

/** The credits of the units that a letter validates, and of those that it fails. */
export function creditsByOutcome(units, letterOf = (unit) => unit.letter_grade) {
  const sum = (keep) => units.filter((unit) => keep(letterOf(unit))).reduce((total, unit) => total + unit.ects, 0);
  return { validated: sum(validates), failed: sum(hasFailed) };
}

function letterPills(units, order, letterOf) {
  const counts = new Map();
  for (const unit of units) counts.set(letterOf(unit), (counts.get(letterOf(unit)) ?? 0) + 1);
  const present = order.filter((letter) => counts.has(letter));
  return element(
    'div.stat-pills',
    present.map((letter) =>
      element(
        'span.stat-pill',
        element(`span.${letterClass('badge', letter)}`),
        element('span.count', String(counts.get(letter))),
        element('span.label', letter),
      ),
    ),
  );
}

function gpaFigure(gpa, label) {
  return element(
    'div.gpa-block',
    element('div.gpa-value', fixed(gpa, 2), element('small', ' / 4.0')),
    element('div.caption', label),
  );
}

function creditsProgress(report, { validated, failed }) {
  const share = Math.min(100, (validated / DIPLOMA_CREDITS) * 100);
  const failedShare = Math.max(0, Math.min(100 - share, (failed / DIPLOMA_CREDITS) * 100));
  const failedTitle = `${fixed(failed, 0)} ECTS en échec — récupérables au rattrapage`;
  return element(
    'div.ects-progress',
    element(
      'div.ects-line',
      element('strong', `${fixed(validated, 0)} / ${fixed(report.total_ects, 0)} ECTS validés`),
      element('span.ects-target', `${DIPLOMA_CREDITS} requis`),
    ),
    element(
      'div.ects-bar-track',
      element('div.ects-bar-fill', { style: { width: `${share.toFixed(1)}%` } }),
      failed > 0 &&
        element('div.ects-bar-fail', { style: { width: `${failedShare.toFixed(1)}%` }, title: failedTitle }),
    ),
    element(
      'div.ects-share',
      `${share.toFixed(0)}% du diplôme`,
      failed > 0 && ' · ',
      failed > 0 && element('span.ects-failed', `${fixed(failed, 0)} ECTS en échec`),
    ),
  );
}

export function summaryParts(report) {
  return [
    gpaFigure(report.gpa, 'GPA NVX'),
    creditsProgress(report, creditsByOutcome(report.ues)),
    letterPills(report.ues, SCHOOL_ORDER, (unit) => unit.letter_grade),
  ];
}

export function comparisonSection(report) {
  const difference = report.gpa - report.std_gpa;
  const delta =
    report.gpa > report.std_gpa
      ? element('span.delta-down', `−${fixed(difference, 2)}`)
      : element('span.delta-up', `+${fixed(-difference, 2)}`);
  return element(
    'section.other-school-section',
    element('h2', 'Et dans une autre école ça donnerait quoi ?'),
    element(
      'p',
      'Norvane note avec son propre barème, plus clément que la moyenne. Voici ce que tes notes donneraient avec un barème standard.',
    ),
    element(
      'div.summary-card',
      gpaFigure(report.std_gpa, 'GPA Standard'),
      element('div.gpa-delta', delta, ' vs NVX'),
      letterPills(report.ues, STANDARD_ORDER, (unit) => unit.std_letter_grade),
    ),
  );
}
