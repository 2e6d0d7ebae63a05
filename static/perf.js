// Measures the page's API calls and its load, and hands the figures to kovaTrack.
(() => {
  const API_MAX = 200;

  // Ids are taken out of the names, which would otherwise tell who looked at whom. The first match holds.
  const ENDPOINTS = [
    [/^\/api\/emargement\/(weeks|ue-pairing)$/, null],
    [/^\/api\/fiches\/ue\/[^/]+$/, '/api/fiches/ue/:code'],
    [/^\/api\/emargement\/[^/]+\/signature$/, '/api/emargement/:key/signature'],
    [/^\/api\/emargement\/[^/]+$/, '/api/emargement/:key'],
    [/^\/api\/signature\/[^/]+$/, '/api/signature/:id'],
    [/^\/api\/fiches\/[^/]+\/flag$/, '/api/fiches/:id/flag'],
    [/^\/api\/fiches\/[^/]+$/, '/api/fiches/:id'],
    [/^\/api\/admin\/assos\/[^/]+$/, '/api/admin/assos/:slug'],
    [/^\/api\/mobile\/annuaire\/photo\/[^/]+$/, '/api/mobile/annuaire/photo/:id'],
    [/^\/api\/annuaire\/photo\/[^/]+$/, '/api/annuaire/photo/:id'],
  ];

  const clock = window.performance ?? Date;
  let callsReported = 0;

  function endpointOf(input) {
    try {
      const { origin, pathname } = new URL(input?.url ?? input, location.href);
      if (origin !== location.origin || !pathname.startsWith('/api/')) return null;
      return ENDPOINTS.find(([pattern]) => pattern.test(pathname))?.[1] ?? pathname;
    } catch {
      return null;
    }
  }

  function serverMilliseconds(answer) {
    const duration = Number(/(?:^|,)\s*app;dur=([\d.]+)/.exec(answer.headers.get('Server-Timing'))?.[1]);
    return Number.isFinite(duration) ? Math.round(duration) : null;
  }

  function outcomeOf(answer) {
    return { status: answer.status, cache: answer.headers.get('X-KOVA-Cache'), server: serverMilliseconds(answer) };
  }

  function reportCall(endpoint, start, outcome) {
    if (callsReported++ >= API_MAX) return;
    window.kovaTrack?.('api-timing', { endpoint, ms: Math.round(clock.now() - start), ...outcome });
  }

  function reportLoad() {
    const [entry] = window.performance?.getEntriesByType?.('navigation') ?? [];
    if (!entry) return;
    window.kovaTrack?.('page-timing', {
      dom: Math.round(entry.domContentLoadedEventEnd),
      load: Math.round(entry.loadEventEnd),
      cached: entry.transferSize === 0 && entry.decodedBodySize > 0,
      nav: entry.type || 'navigate',
    });
  }

  const underlyingFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const endpoint = endpointOf(input);
    const start = clock.now();
    const call = underlyingFetch(input, init);
    // The caller gets the call itself, so nothing that goes wrong in measuring can reach it.
    if (endpoint) {
      call
        .then(outcomeOf, () => ({ status: 'network' }))
        .then((outcome) => reportCall(endpoint, start, outcome))
        .catch(() => {});
    }
    return call;
  };

  // The end of the load event is only known once its listeners have returned.
  if (document.readyState === 'complete') setTimeout(reportLoad);
  else window.addEventListener('load', () => setTimeout(reportLoad));
})();
