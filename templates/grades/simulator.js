import { element, fill } from '../lib/dom.js';
import { DIPLOMA_CREDITS, fixed, hasFailed, RESIT_LETTER, schoolLetter, weightedMean } from './scale.js';
import { creditsByOutcome } from './summary.js';

const TYPING_PAUSE_MS = 1200;
const DELTA_EPSILON = 0.0001;

/** What each unit would be under the student's hypotheses: a mark for an ungraded unit, a re-sit for a failed one. */
function simulatedUnits(report, hypotheses) {
  return report.ues.map((unit) => {
    const guess = hypotheses.get(unit.ue_code) ?? {};
    if (guess.resit) return { ects: unit.ects, ...RESIT_LETTER, graded: true };
    if (typeof guess.average === 'number') return { ects: unit.ects, ...schoolLetter(guess.average), graded: true };
    const graded = typeof unit.weighted_average === 'number';
    return { ects: unit.ects, letter: unit.letter_grade, points: unit.gpa_coeff, graded };
  });
}

function deltaSpan(delta, text) {
  const kind = delta > DELTA_EPSILON ? 'sim-up' : delta < -DELTA_EPSILON ? 'sim-down' : 'sim-same';
  return element(`span.${kind}`, text);
}

function readout(report, hypotheses) {
  const units = simulatedUnits(report, hypotheses);
  const gpa = weightedMean(units, (unit) => unit.points) ?? 0;
  const credits = creditsByOutcome(units, (unit) => unit.letter).validated;
  const creditDelta = credits - creditsByOutcome(report.ues).validated;
  const gpaDelta = gpa - report.gpa;
  return [
    element(
      'div.sim-line',
      'GPA simulé ',
      element('strong', gpa.toFixed(2)),
      ' ',
      deltaSpan(gpaDelta, `${gpaDelta >= 0 ? '+' : ''}${gpaDelta.toFixed(2)}`),
    ),
    element(
      'div.sim-line',
      'Diplôme ',
      element('strong', `${Math.min(100, (credits / DIPLOMA_CREDITS) * 100).toFixed(0)}%`),
      ' ',
      deltaSpan(creditDelta, `${creditDelta >= 0 ? '+' : '-'}${Math.abs(creditDelta).toFixed(0)} ECTS`),
    ),
  ];
}

/** "12,5" reads as 12.5, and a mark stays within 0 and 20. */
function typedAverage(text) {
  const value = Number.parseFloat(text.replace(',', '.'));
  return Number.isNaN(value) ? undefined : Math.min(20, Math.max(0, value));
}

// A number field would drop a decimal comma in some browsers, where it must read as a point.
function markRow(unit, change) {
  const input = element('input.sim-mark', {
    type: 'text',
    inputMode: 'decimal',
    autocomplete: 'off',
    placeholder: 'note /20',
    'aria-label': `Note simulée pour ${unit.ue_code}`,
  });
  input.addEventListener('input', () => change(unit.ue_code, { average: typedAverage(input.value) }, 'note'));
  return element(
    'div.sim-row',
    element('span.sim-code', unit.ue_code),
    element('span.sim-ects', `${fixed(unit.ects, 0)} ECTS`),
    input,
  );
}

function resitRow(unit, change) {
  const box = element('input', { type: 'checkbox' });
  box.addEventListener('change', () => change(unit.ue_code, { resit: box.checked }, 'rattrapage'));
  return element(
    'div.sim-row',
    element('span.sim-code', unit.ue_code),
    element('span.sim-ects', `${fixed(unit.ects, 0)} ECTS · échec`),
    element('label', box, 'validé au rattrapage'),
  );
}

/** Fills the simulator, which stays hidden when no unit is left to try out. */
export function buildSimulator(panel, report) {
  const ungraded = report.ues.filter((unit) => typeof unit.weighted_average !== 'number');
  const failed = report.ues.filter((unit) => hasFailed(unit.letter_grade));
  if (ungraded.length + failed.length === 0) return;

  const hypotheses = new Map();
  const shown = element('div.sim-readout');
  const redraw = () => fill(shown, readout(report, hypotheses));
  let typingTimer;
  const change = (code, guess, kind) => {
    hypotheses.set(code, { ...hypotheses.get(code), ...guess });
    redraw();
    if (kind === 'note') {
      clearTimeout(typingTimer);
      typingTimer = setTimeout(() => window.kovaTrack('grades-sim-change', { kind }), TYPING_PAUSE_MS);
    } else {
      window.kovaTrack('grades-sim-change', { kind });
    }
  };
  const rows = [...ungraded.map((unit) => markRow(unit, change)), ...failed.map((unit) => resitRow(unit, change))];
  const reset = element('button.btn.sim-reset', { type: 'button' }, 'Réinitialiser');
  reset.addEventListener('click', () => {
    hypotheses.clear();
    for (const input of panel.querySelectorAll('input')) {
      input.value = '';
      input.checked = false;
    }
    redraw();
    window.kovaTrack('grades-sim-reset');
  });

  fill(panel, element('summary', 'Simuler mes notes ', element('span.sim-hint', '(what-if)')), shown, rows, reset);
  panel.addEventListener('toggle', () => panel.open && window.kovaTrack('grades-sim-open'));
  redraw();
  panel.hidden = false;
}
