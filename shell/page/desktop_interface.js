// The desktop's side of the main window, as pages see it: window.kovaDesktop. Every call goes through the one command
// channel, whose other end decides what a page may do; this file only gives the calls their names.
(() => {
  const channel = window.webkit?.messageHandlers?.kova;
  if (!channel) return;

  async function invoke(cmd, args = {}) {
    return JSON.parse(await channel.postMessage(JSON.stringify({ cmd, args })));
  }

  const opener = {
    openUrl: (url, openWith) => invoke('plugin:opener|open_url', { url: String(url), with: openWith }),
    openPath: (path, openWith) => invoke('plugin:opener|open_path', { path: String(path), with: openWith }),
    revealItemInDir: (path) => invoke('plugin:opener|reveal_item_in_dir', { path: String(path) }),
  };

  const notification = {
    isPermissionGranted: () => invoke('plugin:notification|is_permission_granted'),
    requestPermission: () => invoke('plugin:notification|request_permission'),
    sendNotification: (options) =>
      invoke('plugin:notification|notify', typeof options === 'string' ? { title: options } : options),
  };

  Object.defineProperty(window, 'kovaDesktop', {
    value: Object.freeze({ invoke, opener: Object.freeze(opener), notification: Object.freeze(notification) }),
  });

  // A link meant for another window, or clicked with Ctrl or Shift, goes to the user's browser. The page script has
  // already taken the links that it keeps in the program.
  const outsideSchemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((element) => element instanceof HTMLAnchorElement);
    if (!link?.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    if (!outsideSchemes.includes(new URL(link.href).protocol)) return;
    event.preventDefault();
    opener.openUrl(link.href).catch(() => {});
  });
})();
