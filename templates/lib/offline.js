import { byId } from './dom.js';

/** Shows the offline banner whenever the browser is offline; without `atLoad`, only from the next change on. */
export function watchOffline({ atLoad = true } = {}) {
  const banner = byId('offline-banner');
  banner.hidden = !atLoad || navigator.onLine;
  for (const change of ['online', 'offline']) {
    window.addEventListener(change, () => {
      banner.hidden = change === 'online';
    });
  }
}
