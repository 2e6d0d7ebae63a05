// Keeps the session alive for as long as the page is on screen.
(() => {
  const EVERY_MS = 5 * 60_000;
  const MIN_GAP_MS = 60_000;

  let timer = null;
  let lastPing = -Infinity;
  let stopped = false;
  let reported = false;

  function isVisible() {
    return (document.visibilityState ?? 'visible') === 'visible';
  }

  function clearTimer() {
    clearInterval(timer);
    timer = null;
  }

  function onAnswer({ status }) {
    const kept = status !== 401 && status !== 403;
    if (!kept) {
      stopped = true;
      clearTimer();
    }
    if (reported) return;
    reported = true;
    window.kovaTrack?.('session-ping', { kept });
  }

  function ping() {
    if (stopped || !isVisible() || Date.now() - lastPing < MIN_GAP_MS) return;
    lastPing = Date.now();
    fetch('/api/session/ping', { method: 'POST', credentials: 'same-origin', cache: 'no-store' })
      .then(onAnswer)
      .catch(() => {});
  }

  function followVisibility() {
    if (stopped || !isVisible()) {
      clearTimer();
      return;
    }
    timer ??= setInterval(ping, EVERY_MS);
    ping();
  }

  document.addEventListener('visibilitychange', followVisibility);
  followVisibility();
})();
