// The portal has two generations of pages. The newer ones know the user from the sign-on's cookies; the classic ones
// keep a session of their own, the bridge, which is opened from the newer side and can lapse by itself.
import { redirect } from '../web/answers.js';
import { html } from '../web/html.js';
import { Tickets } from '../web/tickets.js';
import { portalPage } from './layout.js';

export const sessionCookie = 'ASP.NET_SessionId';
export const authCookie = '.ASPXAUTH';
export const bridgeCookie = 'ASPSESSIONIDQACTRSDB';
export const errorPath = '/OpDotNet/Noyau/OPErreur.aspx';

const sessions = new Tickets();

/**
 * Opens a session and gives its cookie value. The sign-on adds `user` and `authToken`. `bridges` maps each classic
 * session's cookie to the tokens that were handed over to it; pages keep what they must remember in `state`.
 */
export const openSession = () => sessions.issue({ bridges: new Tickets(), state: {} });

/** The session of a request, signed in or not. */
export const sessionOf = ({ cookies }) => sessions.get(cookies[sessionCookie]);

/** The session of a request, provided that it is signed in. */
export function signedInSession(request) {
  const session = sessionOf(request);
  return session?.user && request.cookies[authCookie] === session.authToken ? session : undefined;
}

export const lapseBridge = (session) => session.bridges.clear();

export function loseSession(session) {
  lapseBridge(session);
  session.user = undefined;
  session.state = {};
}

/** Guards a page of the newer kind: `handler(request, session)` runs for a signed-in `session.user` only. */
export const signedIn = (handler) => (request) => {
  const session = signedInSession(request);
  return session ? handler(request, session) : redirect(`${errorPath}?errCode=1`);
};

const lapsedPage = () => portalPage('Erreur', html`<font color=red>Session variable does not exists</font>`);

/**
 * Guards a classic page: `handler(request, session)` runs only over a live bridge. With `needsToken` the query must
 * also carry a token of that bridge. `lapsed` gives the answer to any other request.
 */
export function bridged(handler, { needsToken = false, lapsed = lapsedPage } = {}) {
  return (request) => {
    const session = signedInSession(request);
    const tokens = session?.bridges.get(request.cookies[bridgeCookie]);
    const live = tokens && (!needsToken || tokens.has(request.query.get('token')));
    return live ? handler(request, session) : lapsed(request);
  };
}
