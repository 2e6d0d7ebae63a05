import { byId, element, fill } from '../lib/dom.js';
import { dayDigits } from '../lib/format.js';
import { minutesOf, parisNow, shortDate, timeText, weekdayIndex } from './calendar.js';

const DAY_NAMES = ['Lundi', 'Mardi', 'Mercredi', 'Jeudi', 'Vendredi', 'Samedi', 'Dimanche'];

// The scale is one pixel per minute.
const SHORTEST_DRAWN_MINUTES = 20;
const DEFAULT_COURSE_HEIGHT = 55;
const DEFAULT_ASSOCIATION_HEIGHT = 40;
const HEIGHT_FOR_SUBTITLE = 35;
const HEIGHT_FOR_META = 55;

const grid = byId('days-grid');
const gridStart = Number(grid.dataset.startHour) * 60;

/** The slot area of each day on screen, by its eight digits. */
const slotAreas = new Map();

function dayColumn(day, wholeWeek) {
  const index = weekdayIndex(day);
  const header = element(
    'div.day-header',
    element('span.day-name', DAY_NAMES[index]),
    element('span.day-date', shortDate(day)),
  );
  header.classList.toggle('today', dayDigits(day) === dayDigits(parisNow().day));

  const slots = element('div.day-slots', { dataset: { date: dayDigits(day, '-') } });
  slotAreas.set(dayDigits(day), slots);

  const column = element('div.day-column', header, slots);
  column.classList.toggle('weekend', wholeWeek && index >= 5);
  return column;
}

/** Replaces the grid with an empty column for each of `days`. */
export function buildGrid(days) {
  slotAreas.clear();
  grid.classList.remove('loaded');
  fill(
    grid,
    days.map((day) => dayColumn(day, days.length > 1)),
  );
}

function tileHeight(start, end, defaultHeight) {
  const duration = end ? minutesOf(end) - start : 0;
  return duration > SHORTEST_DRAWN_MINUTES ? duration : defaultHeight;
}

/** The portal's colour, moved towards the middle so that text stays readable on it. */
function tileColours(colour) {
  const channels = /^#(\w\w)(\w\w)(\w\w)$/
    .exec(colour)
    ?.slice(1)
    .map((hex) => Number.parseInt(hex, 16));
  if (!channels) return {};
  const [red, green, blue] = channels;
  const light = (0.2126 * red + 0.7152 * green + 0.0722 * blue) / 255 > 0.5;
  const shaded = channels.map((channel) => Math.min(255, Math.round(channel * (light ? 0.85 : 1.1))));
  return { backgroundColor: `rgb(${shaded})`, color: light ? '#1a1a1a' : '#ffffff' };
}

function courseTile(course) {
  const start = minutesOf(course.start);
  const height = tileHeight(start, course.end, DEFAULT_COURSE_HEIGHT);
  const style = { top: `${start - gridStart}px`, height: `${height}px`, ...tileColours(course.color) };
  return element(
    'button.event',
    { type: 'button', title: course.title, style },
    element('span.event-title', course.title),
    height >= HEIGHT_FOR_SUBTITLE && course.subtitle && element('span.event-subtitle', course.subtitle),
    height >= HEIGHT_FOR_META &&
      element(
        'span.event-meta',
        element('span.event-time', timeText(course)),
        element('span.event-type', course.event_type),
      ),
  );
}

function associationTile(event) {
  const start = event.start ? minutesOf(event.start) : gridStart;
  const style = {
    top: `${Math.max(0, start - gridStart)}px`,
    height: `${tileHeight(start, event.end, DEFAULT_ASSOCIATION_HEIGHT)}px`,
    borderColor: event.asso_color,
  };
  const tile = element(
    'button.event-tile.asso-event',
    { type: 'button', title: event.title, style },
    element('span.asso-badge', event.asso_name),
    element('span.event-title', event.title),
    event.location && element('span.event-subtitle', event.location),
  );
  tile.style.setProperty('--asso-color', event.asso_color);
  return tile;
}

function drawTiles(events, makeTile, onOpen) {
  for (const event of events.filter(({ date }) => slotAreas.has(date))) {
    const tile = makeTile(event);
    tile.addEventListener('click', () => onOpen(event));
    slotAreas.get(event.date).append(tile);
  }
}

/** Sets tiles that overlap side by side, or one course would hide another. The style sheet does the arithmetic. */
function shareWidth(slots) {
  let cluster = [];
  let laneEnds = [];
  const topOf = (tile) => Number.parseFloat(tile.style.top);
  for (const tile of [...slots.children].sort((a, b) => topOf(a) - topOf(b))) {
    const top = topOf(tile);
    if (laneEnds.every((end) => end <= top)) [cluster, laneEnds] = [[], []];
    const free = laneEnds.findIndex((end) => end <= top);
    const lane = free < 0 ? laneEnds.length : free;
    laneEnds[lane] = top + Number.parseFloat(tile.style.height);
    tile.style.setProperty('--lane', lane);
    cluster.push(tile);
    for (const member of cluster) member.style.setProperty('--lanes', laneEnds.length);
  }
}

export function drawCourses(courses, onOpen) {
  drawTiles(courses, courseTile, onOpen);
  slotAreas.forEach(shareWidth);
  grid.classList.add('loaded');
}

export function drawAssociationEvents(events, onOpen) {
  drawTiles(events, associationTile, onOpen);
}
