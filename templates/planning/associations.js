import { getJson } from '../lib/api.js';
import { byId } from '../lib/dom.js';
import { readPreference, writePreference } from '../lib/storage.js';

const SHOWN_KEY = 'kova.assoShown';

// The desktop program has no associations: its page comes without the switch.
const associationSwitch = byId('btn-toggle-assos');
let associationsShown = readPreference(SHOWN_KEY) !== '0';
let associationEvents = null;

/** What the overlay shows, of all weeks. The list is read once; without it the timetable is none the worse. */
export async function overlayEvents() {
  if (!associationSwitch) return [];
  associationEvents ??= getJson('/api/assos/events').catch(() => []);
  return associationsShown ? associationEvents : [];
}

export function setUpAssociationSwitch(onChange) {
  if (!associationSwitch) return;
  const reflect = () => {
    associationSwitch.classList.toggle('active', associationsShown);
    associationSwitch.setAttribute('aria-pressed', associationsShown);
  };
  reflect();
  associationSwitch.addEventListener('click', () => {
    associationsShown = !associationsShown;
    writePreference(SHOWN_KEY, associationsShown ? '1' : '0');
    reflect();
    onChange();
    kovaTrack('planning-asso-toggle', { on: associationsShown });
  });
}
