import { readResponse, requestFields, singleSignOnUrl } from '../sign-on/saml.js';
import { answer, demand, demandFields, page, redirect, withCookie } from '../web/answers.js';
import { html, selfPostingForm } from '../web/html.js';
import { randomToken } from '../web/tickets.js';
import { portalPage } from './layout.js';
import { authCookie, errorPath, openSession, sessionCookie, sessionOf, signedIn, signedInSession } from './sessions.js';
import { portal } from './site.js';

const loginPath = '/OpDotNet/Noyau/Login.aspx';
const consumerPath = '/OpDotNet/Noyau/SAMLv2/AssertionConsumer.aspx';
const homePath = '/OpDotNet/Noyau/Default.aspx';
const provider = 'SAMLv2ProviderConfiguration';

portal.get('/', (request) => {
  if (signedInSession(request)) return redirect(homePath);
  const welcome = portalPage('Accueil', html`<a href="${loginPath}?auth=${provider}">Connexion Norvane</a>`);
  return withCookie(welcome, sessionCookie, openSession());
});

portal.get(loginPath, (request) => {
  demandFields(request.query, { auth: provider });
  const session = demand(sessionOf(request), 'Votre navigateur doit accepter les cookies');
  return page(selfPostingForm(singleSignOnUrl('POST'), requestFields(portal.origin + consumerPath, session)));
});

portal.post(consumerPath, (request) => {
  const { user, state: session } = readResponse(request);
  demand(sessionOf(request) === session, 'the sign-on began in another session', 403);
  Object.assign(session, { user, authToken: randomToken() });
  return withCookie(redirect(homePath), authCookie, session.authToken);
});

portal.get(
  homePath,
  signedIn((_, { user }) => portalPage('Accueil', html`Bienvenue <b>${user.name}</b>`)),
);

portal.get(errorPath, () => portalPage('Erreur', html`<b>Session perdue</b>, veuillez vous reconnecter.`));

portal.get('/OpDotNet/Context/context.jsx', (request) => {
  demandFields(request.query, { appId: '0' });
  const user = signedInSession(request)?.user;
  const script = `var Op=Op||{};Op.AppId=0;Op.Culture="fr-FR";
Op.CurrentUserId=${user?.id ?? 0};Op.CurrentGroupId='${user?.groupId ?? 0}';
`;
  return answer(script, 'text/javascript; charset=utf-8');
});
