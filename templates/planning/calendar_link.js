import { getJson } from '../lib/api.js';

const LINK_INSTRUCTIONS = `Copiez ce lien et ajoutez-le comme calendrier dans Google Calendar / Apple Calendar :

(Google Calendar : Autres agendas → A partir de l'URL)`;

export async function offerCalendarLink() {
  try {
    const address = location.origin + (await getJson('/api/ical/token')).url;
    const copied = prompt(LINK_INSTRUCTIONS, address) !== null;
    if (copied) navigator.clipboard?.writeText(address).catch(() => {});
    kovaTrack('planning-ical-export', { ok: true, copied });
  } catch {
    alert('Erreur lors de la génération du lien iCal');
    kovaTrack('planning-ical-export', { ok: false });
  }
}
