import { demand, demandFields, redirect, withCookie, withQuery } from '../web/answers.js';
import { randomToken, Tickets } from '../web/tickets.js';
import { identityProviderId, readResponse, requestFields, singleSignOnUrl } from './saml.js';
import { wayfUrl } from './wayf.js';

const loginPath = '/Shibboleth.sso/Login';
const consumerPath = '/Shibboleth.sso/SAML2/POST';

/**
 * Puts the federation's sign-on in front of a site. `userOf(request)` is the signed-in user, if any; `signIn(target)`
 * is the answer that starts a sign-on which ends at that address of the site.
 */
export function addServiceProvider(site) {
  const sessions = new Tickets('_');
  const signIn = (target) => redirect(wayfUrl(site.origin, withQuery(site.origin + loginPath, { SAMLDS: 1, target })));

  site.get(loginPath, ({ query }) => {
    const target = query.get('target');
    demand(target?.startsWith(`${site.origin}/`), 'the target is not on this site');
    if (!query.has('SAMLDS')) return signIn(target);

    demandFields(query, { entityID: identityProviderId });
    const browser = randomToken();
    const fields = requestFields(site.origin + consumerPath, { target, browser });
    return withCookie(redirect(withQuery(singleSignOnUrl('Redirect'), fields)), '_shibstate', browser);
  });

  site.post(consumerPath, (request) => {
    const { user, state } = readResponse(request);
    demand(request.cookies._shibstate === state.browser, 'the sign-on began in another browser', 403);
    return withCookie(redirect(state.target), '_shibsession', sessions.issue(user));
  });

  return { signIn, userOf: ({ cookies }) => sessions.get(cookies._shibsession) };
}
