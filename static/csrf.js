// Adds the session's CSRF token to every write to this site, and offers a reload when the server finds it stale.
(() => {
  const SAFE_METHODS = ['GET', 'HEAD', 'OPTIONS'];
  const STALE_BAR_ID = 'kova-stale';

  function isOwnOrigin(address) {
    try {
      return new URL(address, location.href).origin === location.origin;
    } catch {
      return false;
    }
  }

  function withToken(input, init) {
    const method = String(init?.method ?? input?.method ?? 'GET').toUpperCase();
    const token = document.querySelector('meta[name="csrf-token"]')?.content;
    if (!token || SAFE_METHODS.includes(method) || !isOwnOrigin(input?.url ?? input)) return init;

    const headers = new Headers(init?.headers ?? input?.headers);
    headers.set('X-CSRF-Token', token);
    return { ...init, headers };
  }

  function reloadButton() {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'Recharger';
    button.style.cssText = `padding: 8px 14px; border: 0; border-radius: 8px; background: var(--accent, #009688);
      color: #fff; font: inherit; font-weight: 600; cursor: pointer;`;
    button.addEventListener('click', () => location.reload());
    return button;
  }

  function showStaleBar() {
    if (document.getElementById(STALE_BAR_ID)) return;
    const bar = document.createElement('div');
    bar.id = STALE_BAR_ID;
    bar.setAttribute('role', 'alert');
    bar.style.cssText = `position: fixed; left: 16px; right: 16px; bottom: 20px; z-index: 2147483647;
      display: flex; align-items: center; gap: 16px; width: fit-content; margin: 0 auto; padding: 10px 10px 10px 18px;
      border: 1px solid var(--border, #c7c7c7); border-radius: 12px; background: var(--surface, #fff);
      color: var(--text, #424242); font-size: 0.9rem; box-shadow: 0 8px 30px rgba(0, 0, 0, 0.25);`;
    bar.append('Cette page a été ouverte il y a trop longtemps.', reloadButton());
    document.body?.append(bar);
  }

  const underlyingFetch = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const answer = await underlyingFetch(input, withToken(input, init));
    if (answer.status === 403 && answer.headers.has('X-CSRF-Refused')) showStaleBar();
    return answer;
  };
})();
