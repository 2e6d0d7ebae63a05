import { element } from '../lib/dom.js';

/** A room's pin. Its label goes in as text, whatever it holds. */
export function pinFor(map, { id, code, lat, lon }, { draggable }) {
  const icon = window.L.divIcon({
    className: 'room-pin',
    html: '<span></span>',
    iconSize: [18, 18],
    iconAnchor: [9, 9],
  });
  const marker = window.L.marker([lat, lon], { icon, draggable, title: code, keyboard: true });
  marker.bindTooltip(element('span', code), { direction: 'top', offset: [0, -10] });
  marker.addTo(map);
  return { id, code, marker };
}

export function setPinLook(pin, look, on) {
  pin?.marker.getElement()?.classList.toggle(look, on);
}

/** "DD/MM/YYYY" of "YYYYMMDD". */
export function frenchDay(day) {
  return `${day.slice(6, 8)}/${day.slice(4, 6)}/${day.slice(0, 4)}`;
}

/** A room's events of the day, once each, in order of their start. */
export function dayRows(events) {
  const seen = new Set();
  return events
    .filter((event) => event.start)
    .sort((a, b) => (a.start < b.start ? -1 : a.start > b.start ? 1 : 0))
    .filter((event) => {
      const key = `${event.start}\u0000${event.title}`;
      if (seen.has(key)) return false;
      seen.add(key);
      return true;
    });
}
