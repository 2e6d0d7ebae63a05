import { getJson, getJsonOrSignIn, sleep } from '../lib/api.js';
import { byId, element, fill, showText } from '../lib/dom.js';
import { forgetCharts, note, roomBars, typeChart, unitChart } from './charts.js';
import { hoursText } from './hours.js';
import { loadStaff, teacherSection } from './teachers.js';

const STATUS_EVERY_MS = 2000;
const RELOAD_EVERY_ACTIVE_TICKS = 5;
const MAX_IDLE_TICKS = 15;

const body = byId('stats-body');
let tracked = false;
let watching = false;

function sectionTitle(text) {
  return element('h3.stats-section-title', text);
}

function card(label, value) {
  return element('div.stat-card', element('div.stat-label', label), element('div.stat-value', String(value)));
}

function dayCard(label, [name, hours]) {
  return card(label, `${name} (${hoursText(hours)})`);
}

async function drawBody(stats) {
  forgetCharts();
  if (stats.total_events === 0) {
    fill(
      body,
      element(
        'p.reviews-empty',
        'Scan de ton année en cours… reviens dans 2-3 minutes, les stats sont en train de se calculer.',
      ),
    );
    return;
  }
  const parts = [
    element(
      'div.stats-hero',
      element('div.hero-num', String(Math.round(stats.total_hours)), element('span.hero-unit', 'h')),
      element('div', 'passées en cours cette année'),
    ),
    element(
      'div.stats-top',
      card('Heures cumulées', hoursText(stats.total_hours)),
      card('Événements', stats.total_events),
      card('Semaines couvertes', stats.weeks_covered),
      card('Moyenne / semaine', hoursText(stats.avg_weekly_hours)),
      dayCard('Jour le + chargé', stats.busiest_day),
      dayCard('Journée la + longue', stats.longest_day),
    ),
  ];
  if (stats.top_teachers.length > 0) {
    parts.push(sectionTitle('Podium des profs'), ...(await teacherSection(stats)));
    if (stats.missing_teacher.slots > 0) {
      parts.push(
        note(
          stats.missing_teacher,
          stats.total_events,
          'sans enseignant dans VELD : ils ne comptent pour personne ci-dessus.',
        ),
      );
    }
  }
  // The canvases must be in the page before the charts measure them.
  fill(body, parts);
  if (stats.ue_hours.length > 0) {
    const units = unitChart(stats);
    body.append(sectionTitle(units.title), units.box);
    if (stats.ue_from_sheet && stats.missing_ue.slots > 0) {
      body.append(
        note(
          stats.missing_ue,
          stats.total_events,
          "que ta feuille d'émargement ne rattache à aucune UE : ils gardent leur intitulé VELD, en gris.",
        ),
      );
    }
  }
  if (stats.event_type_hours.length > 0) body.append(sectionTitle('Répartition CM / TD / TP'), typeChart(stats));
  if (stats.top_rooms.length > 0) body.append(sectionTitle('Salles où tu traînes'), roomBars(stats));
}

async function loadStats() {
  try {
    const stats = await getJsonOrSignIn('/api/stats');
    byId('stats-loading').hidden = true;
    showText(byId('stats-error'), '');
    await drawBody(stats);
    body.hidden = false;
    if (!tracked) {
      tracked = true;
      window.kovaTrack?.('stats-view', { ready: stats.total_events > 0 });
    }
    return stats;
  } catch {
    byId('stats-loading').hidden = true;
    body.hidden = true;
    showText(byId('stats-error'), 'Impossible de charger les stats.');
    return undefined;
  }
}

function showProgress(status) {
  const pct = Number(status.pct) || 0;
  byId('scan-progress').classList.add('active');
  byId('scan-progress-pct').textContent = `${pct}%`;
  byId('scan-progress-message').textContent = status.message ?? '';
  byId('scan-progress-fill').style.width = `${pct}%`;
}

/** Follows the year scan, and reloads the figures as it goes and when it ends. One watch at a time. */
async function watchScan({ waitForStart }) {
  if (watching) return;
  watching = true;
  let seen = false;
  let idleTicks = 0;
  let activeTicks = 0;
  try {
    for (;;) {
      const status = await getJson('/api/scan/status');
      if (status.phase === 'idle') {
        idleTicks += 1;
        if (seen) {
          byId('scan-progress').classList.remove('active');
          await loadStats();
          return;
        }
        if (!waitForStart || idleTicks > MAX_IDLE_TICKS) return;
      } else {
        seen = true;
        showProgress(status);
        idleTicks = 0;
        activeTicks += 1;
        if (activeTicks % RELOAD_EVERY_ACTIVE_TICKS === 0) await loadStats();
      }
      await sleep(STATUS_EVERY_MS);
    }
  } catch {
    // A failing status ends the watch; the figures shown stay.
  } finally {
    watching = false;
  }
}

body.addEventListener('click', (event) => {
  if (event.target.closest('.teacher-card[href]')) window.kovaTrack?.('stats-teacher-open');
});

loadStaff();
const firstWatch = watchScan({ waitForStart: false });
// The request for the figures may itself start the scan, after the first watch saw none: watch again for it.
loadStats().then(async (stats) => {
  if (!stats) return;
  await firstWatch;
  watchScan({ waitForStart: true });
});
