import { element } from '../lib/dom.js';
import { hoursText, slotCount } from './hours.js';

const ACCENT = '#009688';
const UNKNOWN = '#9aa0a6';
const PALETTE = [
  '#009688',
  '#7c5cff',
  '#ff6b6b',
  '#ffa94d',
  '#4ade80',
  '#38bdf8',
  '#e879f9',
  '#facc15',
  '#fb7185',
  '#22d3ee',
  '#a78bfa',
  '#34d399',
];
const MAX_UNITS = 15;
const MAX_ROOMS = 8;
const NARROW_PX = 560;

/** The charts of the previous drawing, which must let go of their canvas. */
let charts = [];
export function forgetCharts() {
  for (const chart of charts) chart.destroy();
  charts = [];
}

/** The page's own colours for texts and grid lines, light or dark. */
function useThemeColours() {
  const style = getComputedStyle(document.body);
  window.Chart.defaults.color = style.getPropertyValue('--text-soft').trim() || '#666';
  window.Chart.defaults.borderColor = style.getPropertyValue('--hairline').trim() || 'rgba(0, 0, 0, 0.1)';
}

function draw(canvas, config) {
  useThemeColours();
  charts.push(new window.Chart(canvas, config));
}

function cut(label) {
  const cap = window.innerWidth < NARROW_PX ? 22 : 42;
  return label.length > cap ? `${label.slice(0, cap - 2)}…` : label;
}

function unitLabel([label, , code]) {
  if (code && label) return `${code} · ${label}`;
  return code || label;
}

/** The hours of each course unit, as horizontal bars; those without a code are grey beside those with one. */
export function unitChart(stats) {
  const units = stats.ue_hours.slice(0, MAX_UNITS);
  const someCoded = stats.ue_hours.some(([, , code]) => code);
  const canvas = element('canvas', { 'aria-label': 'Volume horaire par UE', role: 'img' });
  const box = element('div.chart-box', { style: { height: `${Math.max(220, units.length * 28 + 48)}px` } }, canvas);
  draw(canvas, {
    type: 'bar',
    data: {
      labels: units.map((unit) => cut(unitLabel(unit))),
      datasets: [
        {
          data: units.map(([, hours]) => hours),
          backgroundColor: units.map(([, , code]) => (someCoded && !code ? UNKNOWN : ACCENT)),
          borderRadius: 4,
        },
      ],
    },
    options: {
      indexAxis: 'y',
      maintainAspectRatio: false,
      plugins: { legend: { display: false }, tooltip: { callbacks: { label: (item) => hoursText(item.raw) } } },
      scales: { x: { ticks: { callback: (value) => `${value}h` } }, y: { ticks: { font: { size: 11 } } } },
    },
  });
  const title = someCoded ? 'Volume horaire par UE' : 'Volume horaire par UE / module';
  return { title, box, someCoded };
}

function share(hours, total) {
  return total > 0 ? Math.round((hours / total) * 100) : 0;
}

/** A doughnut of the kinds of course, with a legend that also names the portal's own words. */
export function typeChart(stats) {
  const slices = stats.event_type_hours.map(([label, hours, types], index) => ({
    label,
    hours,
    types,
    color: PALETTE[index % PALETTE.length],
  }));
  if (stats.missing_type.slots > 0) {
    slices.push({ label: 'Type non renseigné', hours: stats.missing_type.hours, types: [], color: UNKNOWN });
  }
  const total = slices.reduce((sum, slice) => sum + slice.hours, 0);
  const canvas = element('canvas', { 'aria-label': 'Répartition CM / TD / TP', role: 'img' });
  draw(canvas, {
    type: 'doughnut',
    data: {
      labels: slices.map((slice) => slice.label),
      datasets: [{ data: slices.map((slice) => slice.hours), backgroundColor: slices.map((slice) => slice.color) }],
    },
    options: {
      cutout: '55%',
      borderWidth: 0,
      maintainAspectRatio: false,
      plugins: {
        legend: { display: false },
        tooltip: { callbacks: { label: (item) => `${item.label}: ${hoursText(item.raw)}` } },
      },
    },
  });
  const legend = element(
    'div.chart-legend',
    { id: 'chart-type-legend' },
    slices.map((slice) => {
      const others = slice.types.length > 0 && slice.types.some((type) => type !== slice.label);
      return element(
        'div.legend-item',
        element('span.legend-dot', { style: { background: slice.color } }),
        element('span', slice.label),
        element('span', `${hoursText(slice.hours)} · ${share(slice.hours, total)}%`),
        others && element('span.legend-sub', slice.types.join(', ')),
      );
    }),
  );
  return element('div.chart-row', element('div.chart-box.chart-doughnut', canvas), legend);
}

function barRow(label, value, maximum, unknown) {
  const width = maximum > 0 ? Math.max(3, (value / maximum) * 100).toFixed(1) : '0';
  return element(
    `div.bar-row${unknown ? '.bar-row-unknown' : ''}`,
    element('span.bar-label', { title: label }, label),
    element(
      'span.bar-track',
      element(`span.bar-fill${unknown ? '.bar-unknown' : ''}`, { style: { width: `${width}%` } }),
    ),
    element('span.bar-value', `${value} séances`),
  );
}

/** The rooms most sat in, and those that the timetable does not name, on one scale. */
export function roomBars(stats) {
  const rooms = stats.top_rooms.slice(0, MAX_ROOMS);
  const missing = stats.missing_room.slots;
  const maximum = Math.max(rooms[0]?.[1] ?? 0, missing);
  return element(
    'div.bar-chart',
    rooms.map(([room, count]) => barRow(room, count, maximum, false)),
    missing > 0 && barRow('Salle non renseignée', missing, maximum, true),
  );
}

/** What the data leave unattributed, said under a section. */
export function note(tally, total, ending) {
  return element('p.stats-note', `${slotCount(tally.slots)} sur ${total} (${hoursText(tally.hours)}) ${ending}`);
}
