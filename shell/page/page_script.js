// Runs first in every page of the main window. It carries the local token, which the server asks of every request
// under /api, and keeps the page's half of the window rules: other sites open in the user's browser, the server's
// documents in a window of their own, and the server's pages never in a second window.
(() => {
  window.__KOVA_LOCAL = '__KOVA_LOCAL_TOKEN__';
  // Images and other loads that a page cannot give a header prove themselves by the cookie. It must be in place
  // before the page's first request, which the asynchronous cookie store cannot promise.
  // biome-ignore lint/suspicious/noDocumentCookie: set synchronously, on purpose
  document.cookie = `kova_local=${window.__KOVA_LOCAL}; path=/; SameSite=Lax`;

  const ownOpen = window.open;
  const ownFetch = window.fetch.bind(window);

  function route(address) {
    let url;
    try {
      url = new URL(address, location.href);
    } catch {
      return null;
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
    const path = url.pathname.toLowerCase();
    return {
      href: url.href,
      path: url.pathname,
      out: url.origin !== location.origin,
      file: path.endsWith('.pdf') || path.endsWith('.xlsx'),
    };
  }

  function openOut(address) {
    window.kovaDesktop?.opener?.openUrl?.(address);
  }

  function openFile(address) {
    return ownOpen.call(window, address, '_blank');
  }

  function onClick(event) {
    if (event.defaultPrevented || event.button !== 0) return;
    if (event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
    const link = event.target?.closest?.('a[href]');
    if (!link) return;
    const target = route(link.getAttribute('href'));
    if (!target) return;
    if (target.out) {
      event.preventDefault();
      openOut(target.href);
    } else if (target.file) {
      event.preventDefault();
      openFile(target.href);
    } else if (link.target === '_blank' || target.path !== location.pathname) {
      event.preventDefault();
      location.assign(target.href);
    }
  }

  function open(address, name, features) {
    const target = address === undefined || address === null ? null : route(String(address));
    if (!target) return ownOpen.call(window, address, name, features);
    if (target.out) {
      openOut(target.href);
      return null;
    }
    if (target.file) return ownOpen.call(window, target.href, name || '_blank', features);
    location.assign(target.href);
    return null;
  }

  function isForThisServer(address) {
    if (!address.startsWith('/') && !address.startsWith(location.origin)) return false;
    try {
      return new URL(address, location.href).origin === location.origin;
    } catch {
      return false;
    }
  }

  function fetchWithToken(input, options) {
    const address = typeof input === 'string' ? input : (input?.url ?? '');
    if (!isForThisServer(address)) return ownFetch(input, options);
    const headers = new Headers(options?.headers ?? (input instanceof Request ? input.headers : undefined));
    headers.set('X-Kova-Local', window.__KOVA_LOCAL);
    if (!(input instanceof Request)) return ownFetch(input, { ...options, headers });
    if (!options) return ownFetch(new Request(input, { headers }));
    const { headers: _replaced, ...rest } = options;
    return ownFetch(new Request(input, { headers }), rest);
  }

  function loadNotifier() {
    try {
      const script = document.createElement('script');
      script.src = '/static/notifier.js';
      script.defer = true;
      (document.head ?? document.documentElement).append(script);
    } catch {
      // Without it the page works as before, only without notifications.
    }
  }

  // Only a signed-in page, which carries its session's proof of origin, has anything to announce.
  function startNotifier() {
    if (document.querySelector('meta[name="csrf-token"]')) loadNotifier();
  }

  document.addEventListener('click', onClick, true);
  window.open = open;
  window.fetch = fetchWithToken;
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', startNotifier);
  } else {
    startNotifier();
  }
})();
