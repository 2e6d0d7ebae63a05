import { byId, element, fill, isHttps } from '../lib/dom.js';
import { dayDigits } from '../lib/format.js';
import { clockText, minutesOf, mondayOf, parisNow } from './calendar.js';
import { cachedWeek, prefetchWeek } from './weeks.js';

const ASSUMED_COURSE_MINUTES = 60;
const SHORTEST_BREAK_MINUTES = 15;

/** The courses of `day` in order, each with the minutes at which it begins and ends. */
function scheduleOf(week, day) {
  const courses = week.filter(({ date }) => date === dayDigits(day));
  const schedule = courses.map((course) => {
    const from = minutesOf(course.start);
    return { ...course, from, to: course.end ? minutesOf(course.end) : from + ASSUMED_COURSE_MINUTES };
  });
  return schedule.sort((a, b) => a.from - b.from);
}

function courseHeading({ title, moodle_url: href, ue_code: code }) {
  return [
    isHttps(href) ? element('a.dash-link', { href, target: '_blank', rel: 'noopener' }, title) : title,
    code && [' ', element('span.dash-ue-code', code)],
  ];
}

function currentCard(course, now) {
  if (!course) return { value: 'Pas de cours', meta: [] };
  return { value: courseHeading(course), meta: [course.subtitle, `${course.to - now}min restantes`] };
}

function nextCard(schedule, now) {
  const course = schedule.find(({ from }) => from > now);
  if (!course) return { value: 'Aucun', meta: [schedule.length ? 'Journée terminée' : "Pas de cours aujourd'hui"] };
  const wait = course.from - now;
  const meta = [clockText(course.from), `dans ${wait < 60 ? `${wait}min` : clockText(wait)}`, course.location];
  return { value: courseHeading(course), meta };
}

function todayCard(schedule, now) {
  if (!schedule.length) return { value: 'Aucun cours', meta: ['Journée libre'] };
  const total = schedule.reduce((sum, { from, to }) => sum + to - from, 0);
  const ahead = schedule.filter(({ to }) => to > now);
  const beforeBreak = ahead.slice(0, -1).find(({ to }, index) => ahead[index + 1].from - to >= SHORTEST_BREAK_MINUTES);
  return {
    value: `${schedule.length} cours`,
    meta: [
      `${total % 60 ? clockText(total) : `${total / 60}h`} de cours`,
      beforeBreak && `pause à ${clockText(beforeBreak.to)}`,
    ],
  };
}

function showCard(id, { value, meta }) {
  fill(byId(`${id}-value`), value);
  fill(byId(`${id}-meta`), meta.filter(Boolean).join(' · '));
}

/** The cards tell of today, whatever week the grid shows. They stay as they are while this week cannot be read. */
export async function refreshDashboard() {
  await prefetchWeek(mondayOf(parisNow().day));
  const { day, minutes: now } = parisNow();
  const week = cachedWeek(mondayOf(day));
  if (!week) return;

  const schedule = scheduleOf(week, day);
  const current = schedule.find(({ from, to }) => from <= now && now < to);
  byId('dash-current').classList.toggle('active', Boolean(current));
  showCard('dash-current', currentCard(current, now));
  showCard('dash-next', nextCard(schedule, now));
  showCard('dash-stats', todayCard(schedule, now));
}
