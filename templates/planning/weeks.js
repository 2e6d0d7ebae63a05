import { getJson, withQuery } from '../lib/api.js';
import { dayDigits } from '../lib/format.js';

const weeks = new Map();

/** The events of that week, if the page has read it. They are kept until it is reloaded. */
export function cachedWeek(monday) {
  return weeks.get(dayDigits(monday));
}

export async function fetchWeek(monday) {
  const date = dayDigits(monday);
  const events = (await getJson(withQuery('/api/planning/events', { date }))).events ?? [];
  weeks.set(date, events);
  return events;
}

/** Nobody is waiting for this week, so a failure is no news. */
export async function prefetchWeek(monday) {
  if (!cachedWeek(monday)) await fetchWeek(monday).catch(() => {});
}
