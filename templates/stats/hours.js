import { twoDigits } from '../lib/format.js';

/** "30 min", "1h30", "2h"; a dash for nothing. */
export function hoursText(hours) {
  if (!Number.isFinite(hours) || hours <= 0) return '—';
  if (hours < 1) return `${Math.round(hours * 60)} min`;
  let whole = Math.floor(hours);
  let minutes = Math.round((hours - whole) * 60);
  if (minutes === 60) {
    whole += 1;
    minutes = 0;
  }
  return minutes ? `${whole}h${twoDigits(minutes)}` : `${whole}h`;
}

export function slotCount(count) {
  return `${count} créneau${count > 1 ? 'x' : ''}`;
}
