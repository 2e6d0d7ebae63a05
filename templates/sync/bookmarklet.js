// The bookmarklet's script. It runs inside the portal's own page, signed in there, reads the student's grade report
// as that page would, and posts it to KOVA. A plain-text post is a simple request, which needs no preflight, and
// KOVA's answer lets any origin read it and its Retry-After: so the student is told what became of the grades.
// The server serves it called with the portal's host name.
(function syncGradesFromPortal(portalHost) {
  const viewerPath = '/OpDotNet/Commun/Assistant/Reporting/MSReportViewer.aspx';
  const contextPath = '/OpDotNet/Context/context.jsx?appId=0';
  const colours = { failure: '#c0392b', success: '#1e8449', neutral: '#2c3e50' };
  // KOVA reads a few pages at a time, and asks the others to come back shortly.
  const busyStatuses = new Set([429, 503]);
  const retries = 3;
  const usualWaitSeconds = 3;
  const longestWaitSeconds = 10;

  function showBanner(message, kind) {
    let banner = document.getElementById('kova-toast');
    if (!banner) {
      banner = document.createElement('div');
      banner.id = 'kova-toast';
      document.body.appendChild(banner);
    }
    Object.assign(banner.style, {
      position: 'fixed',
      top: '18px',
      left: '50%',
      transform: 'translateX(-50%)',
      zIndex: '2147483647',
      padding: '12px 18px',
      borderRadius: '10px',
      font: 'bold 14px system-ui, -apple-system, "Segoe UI", sans-serif',
      color: '#fff',
      background: colours[kind],
      boxShadow: '0 6px 24px rgba(0, 0, 0, 0.25)',
    });
    banner.textContent = `KOVA — ${message}`;
  }

  /** The token and KOVA's origin, from the address that loaded this script. */
  function ownAddress() {
    const scripts = document.getElementsByTagName('script');
    const element = document.currentScript ?? scripts[scripts.length - 1];
    const address = new URL(element.src);
    return { token: address.searchParams.get('t') ?? '', origin: address.origin };
  }

  async function portalUserId() {
    try {
      const script = await (await fetch(contextPath, { credentials: 'include' })).text();
      const id = /Op\.CurrentUserId\s*=\s*["']?(\d+)/.exec(script)?.[1] ?? '';
      // The portal writes 0 for nobody.
      return /^0*$/.test(id) ? '' : id;
    } catch {
      return '';
    }
  }

  async function reportHtml(userId) {
    const form = new URLSearchParams({
      EntityIds: userId,
      EntityType: '26',
      ViewId: '134',
      ReportType: 'ANNUAIRE',
      BaseContentType: '30',
      ApplicationAccess: '142',
      BaseObjectId: '134',
    });
    try {
      const viewer = await fetch(viewerPath, {
        method: 'POST',
        credentials: 'include',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: form,
      });
      const base = /"ExportUrlBase"\s*:\s*"([^"]*)"/.exec(await viewer.text())?.[1];
      if (base === undefined) return '';
      const report = await fetch(`${base.replaceAll('\\u0026', '&')}HTML4.0`, { credentials: 'include' });
      return report.ok ? await report.text() : '';
    } catch {
      return '';
    }
  }

  const outcomeMessages = {
    busy: 'serveur toujours occupé, tes notes n’ont pas été envoyées — réessaie dans quelques minutes',
    refused: 'ce relevé de notes n’a pas pu être lu — rien n’a été modifié',
    'unknown-token': 'ce favori n’est plus reconnu — rouvre la page Sync de KOVA et glisse le nouveau favori',
    failed: 'tes notes n’ont pas pu être enregistrées — réessaie plus tard',
    unreachable: 'échec de l’envoi vers KOVA',
  };

  /** The wait that a busy answer asks for, in seconds, within reason. */
  function waitAskedBy(answer) {
    const asked = Number.parseInt(answer.headers.get('Retry-After') ?? '', 10);
    return Number.isInteger(asked) && asked >= 0 ? Math.min(asked, longestWaitSeconds) : usualWaitSeconds;
  }

  const pause = (seconds) => new Promise((resolve) => setTimeout(resolve, seconds * 1000));

  /** Posts the grades, again while KOVA is busy, and tells what became of them. */
  async function sendToKova(address, body) {
    for (let attempt = 0; ; attempt += 1) {
      let answer;
      try {
        answer = await fetch(address, { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body });
      } catch {
        return 'unreachable';
      }
      if (answer.ok) return 'stored';
      if (answer.status === 403) return 'unknown-token';
      if (!busyStatuses.has(answer.status)) return answer.status < 500 ? 'refused' : 'failed';
      if (attempt === retries) return 'busy';
      const seconds = waitAskedBy(answer);
      showBanner(`serveur occupé — nouvel essai dans ${seconds} s…`, 'neutral');
      await pause(seconds);
    }
  }

  async function run() {
    if (location.hostname !== portalHost) {
      showBanner(`ouvre d'abord VELD (${portalHost}) puis clique le favori`, 'failure');
      return;
    }
    const { token, origin } = ownAddress();
    showBanner('récupération de tes notes…', 'neutral');
    const userId = await portalUserId();
    if (!userId) {
      showBanner('session VELD introuvable — reconnecte-toi à VELD puis réessaie', 'failure');
      return;
    }
    const html = await reportHtml(userId);
    const body = JSON.stringify({ token, user_id: userId, name: '', grades_html: html });
    const outcome = await sendToKova(`${origin}/api/sync/ingest`, body);
    if (outcome !== 'stored') showBanner(outcomeMessages[outcome], 'failure');
    else if (html) showBanner('notes envoyées ✓ retourne sur l’onglet KOVA', 'success');
    else showBanner('aucune note trouvée sur VELD', 'failure');
  }

  run().catch((error) => showBanner(`erreur : ${error?.message ?? error}`, 'failure'));
});
