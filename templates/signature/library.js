// What the server keeps, as its answers describe it. The two drawings come from the server, made of numbers only.
import { element, fill } from '../lib/dom.js';

const DAY_MONTH = new Intl.DateTimeFormat('fr-FR', { day: 'numeric', month: 'short' });
const LONG_DATE = new Intl.DateTimeFormat('fr-FR', { dateStyle: 'full' });

function decimals(value, digits) {
  if (!Number.isFinite(value)) return '—';
  return value.toLocaleString('fr-FR', { minimumFractionDigits: digits, maximumFractionDigits: digits });
}

/** A drawing that the server made, as an element of this document. */
export function drawing(svg) {
  const parsed = new DOMParser().parseFromString(svg, 'image/svg+xml').documentElement;
  return parsed.nodeName === 'svg' ? document.importNode(parsed, true) : document.createTextNode('');
}

function facts(summary) {
  const number = (value) => (Number.isFinite(value) ? String(value) : '—');
  const extent =
    Number.isFinite(summary.width) && Number.isFinite(summary.height)
      ? `${Math.round(summary.width)} × ${Math.round(summary.height)} px`
      : '—';
  return [
    ['Traits', number(summary.strokes)],
    ['Points', number(summary.points)],
    ['Durée', `${decimals(summary.duration_ms / 1000, 2)} s`],
    ['Stylo posé', `${decimals(summary.pen_down_ms / 1000, 2)} s`],
    ['Échantillonnage', `${decimals(summary.mean_interval_ms, 1)} ms`],
    ['Vitesse max', `${decimals(summary.peak_speed, 2)} px/ms`],
    ['Étendue', extent],
    ['Pression', summary.has_pressure ? 'mesurée' : 'non mesurée'],
  ];
}

/** The gallery's cards, of which `chosen` is pressed. */
export function galleryCards(signatures, chosen, onChoose, onDelete) {
  return signatures.map((entry, index) => {
    const position = index + 1;
    const when = DAY_MONTH.format(new Date(entry.captured_at * 1000));
    const card = element(
      'button.sig-card',
      { type: 'button', 'aria-pressed': String(entry.id === chosen) },
      element('span.sig-thumb', drawing(entry.trace_svg)),
      element('span.sig-note', `Geste ${position} · ${when}`),
    );
    card.addEventListener('click', () => onChoose(entry.id));
    const remove = element(
      'button.sig-remove',
      { type: 'button', 'aria-label': `Supprimer le geste ${position}` },
      '×',
    );
    remove.addEventListener('click', () => onDelete(entry.id));
    return element('div.sig-card-wrap', card, remove);
  });
}

/** Fills the detail of the chosen entry. */
export function showEntry(parts, entry) {
  fill(parts.trace, drawing(entry.trace_svg));
  fill(parts.velocity, drawing(entry.velocity_svg));
  fill(
    parts.facts,
    facts(entry.summary).map(([label, value]) => element('div', element('dt', label), element('dd', value))),
  );
  parts.expiry.textContent = `Ce geste est effacé le ${LONG_DATE.format(new Date(entry.expires_at * 1000))}.`;
}

/** The words for the captures that this read let go, or none. */
export function expiredText(count) {
  if (count > 1) return `${count} gestes ont atteint leur date d'effacement et ont été supprimés.`;
  if (count === 1) return "Un geste a atteint sa date d'effacement et a été supprimé.";
  return '';
}
