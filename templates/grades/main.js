import { errorText, getJsonOrSignIn, HttpError } from '../lib/api.js';
import { byId, fill, showText } from '../lib/dom.js';
import { watchOffline } from '../lib/offline.js';
import { buildSimulator } from './simulator.js';
import { comparisonSection, summaryParts } from './summary.js';
import { yearSections } from './years.js';

function showReport(report) {
  if (!report.ues?.length) {
    byId('empty').hidden = false;
    return;
  }
  if (typeof report.gpa !== 'number') throw new Error('Réponse incomplète du serveur');
  fill(byId('summary-card'), summaryParts(report));
  buildSimulator(byId('simulator'), report);
  window.kovaTrack('grades-view', { ues: report.ues.length });
  fill(byId('semesters-container'), yearSections(report.ues));
  byId('content').append(comparisonSection(report));
  byId('content').hidden = false;
}

async function loadGrades() {
  try {
    const report = await getJsonOrSignIn('/api/grades');
    byId('loading').hidden = true;
    showReport(report);
  } catch (error) {
    byId('loading').hidden = true;
    byId('content').hidden = true;
    // The server's own words when it gave some, and the browser's message for an answer it could not read.
    const message = error instanceof HttpError ? error.text : errorText(error);
    showText(byId('error'), message || 'Erreur lors du chargement');
  }
}

byId('gpa-explainer').addEventListener('toggle', (event) => {
  if (event.target.open) window.kovaTrack('grades-scale-open');
});
watchOffline();
loadGrades();
