import { twoDigits } from '../lib/format.js';

// A day is a Date at local midnight, and a time of day is a number of minutes. Only `parisNow` knows about zones.

const parisClock = new Intl.DateTimeFormat('en-GB', {
  timeZone: 'Europe/Paris',
  hourCycle: 'h23',
  year: 'numeric',
  month: 'numeric',
  day: 'numeric',
  hour: 'numeric',
  minute: 'numeric',
});

/** The day and the time at the school, wherever the browser is. */
export function parisNow() {
  const now = Object.fromEntries(parisClock.formatToParts().map(({ type, value }) => [type, Number(value)]));
  return { day: new Date(now.year, now.month - 1, now.day), minutes: now.hour * 60 + now.minute };
}

export function addDays(day, count) {
  return new Date(day.getFullYear(), day.getMonth(), day.getDate() + count);
}

/** 0 for Monday to 6 for Sunday. */
export function weekdayIndex(day) {
  return (day.getDay() + 6) % 7;
}

export function mondayOf(day) {
  return addDays(day, -weekdayIndex(day));
}

export function shortDate(day) {
  return day.toLocaleDateString('fr-FR', { day: 'numeric', month: 'short' });
}

/** Of "10:15" or "10:15:00". A part that cannot be read is 0. */
export function minutesOf(time) {
  const [hours = 0, minutes = 0] = (time ?? '').split(':').map((part) => Number.parseInt(part, 10) || 0);
  return hours * 60 + minutes;
}

/** "9h05", for a time of day or a duration. */
export function clockText(minutes) {
  return `${Math.floor(minutes / 60)}h${twoDigits(minutes % 60)}`;
}

export function timeText({ start, end }) {
  return (end ? [start, end] : [start]).map((time) => clockText(minutesOf(time))).join(' - ');
}
