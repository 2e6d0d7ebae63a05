import { byId, element, fill } from '../lib/dom.js';

const retryMs = 3000;
const maxRetries = 40;
let retries = 0;
let shownOnce = false;

function twoDecimals(number) {
  return typeof number === 'number' ? number.toFixed(2) : '—';
}

function setStatus(text) {
  byId('status').textContent = text;
}

function unitRow(unit) {
  return element(
    'tr',
    element('td', unit.ue_code, unit.is_rattrapage && element('span.sync-note', ' (ratt.)')),
    element('td', typeof unit.weighted_average === 'number' ? `${twoDecimals(unit.weighted_average)}/20` : '—'),
    element('td', unit.letter_grade ? element('span.sync-letter', unit.letter_grade) : '—'),
    element('td', twoDecimals(unit.ects)),
  );
}

function showReport(report) {
  fill(byId('gpa'), twoDecimals(report.gpa), element('small', ` GPA · ${twoDecimals(report.total_ects)} ECTS`));
  fill(byId('rows'), report.ues.map(unitRow));
  byId('table').hidden = false;
  setStatus('Dernière synchro reçue.');
  if (!shownOnce) window.kovaTrack('sync-received');
  shownOnce = true;
}

async function poll(automatic) {
  try {
    const answer = await fetch('/api/sync/grades', { credentials: 'same-origin' });
    if (answer.status === 204) {
      if (!automatic) setStatus('Toujours aucune donnée — lance le favori depuis VELD.');
      else if (retries++ < maxRetries) setTimeout(() => poll(true), retryMs);
      return;
    }
    showReport(await answer.json());
  } catch {
    setStatus('Erreur de chargement.');
  }
}

byId('refresh').addEventListener('click', () => {
  retries = 0;
  setStatus('Vérification…');
  poll(false);
  window.kovaTrack('sync-refresh');
});

poll(true);
