const POLL_INTERVAL_MS = 2000;
const TOKEN = document.querySelector('script[data-token]').dataset.token;
const status = document.getElementById('s');

/** Asks until the phone has paired or the code has expired; any failure is asked again. */
async function poll() {
  try {
    const answer = await fetch(`/api/pair/poll?token=${encodeURIComponent(TOKEN)}`);
    if (answer.ok) {
      const { ready, expired } = await answer.json();
      if (ready) {
        status.textContent = 'Connecté ! Redirection…';
        window.location.href = '/planning';
        return;
      }
      if (expired) {
        status.textContent = 'Code expiré — recharge la page.';
        return;
      }
    }
  } catch {
    // The network may come back.
  }
  setTimeout(poll, POLL_INTERVAL_MS);
}

poll();
