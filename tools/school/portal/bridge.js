// The hand-over from the newer pages to the classic ones: a form with a one-use token, posted back to the portal.
import { demand, demandFields, page, withCookie } from '../web/answers.js';
import { html, selfPostingForm } from '../web/html.js';
import { Tickets } from '../web/tickets.js';
import { portalPage } from './layout.js';
import { bridgeCookie, signedIn } from './sessions.js';
import { portal } from './site.js';

const classicPath = '/commun/aspxtoasp.asp';
const agendaApplication = { url: '/EPlug/Agenda/Agenda.asp', IdApplication: '190', TypeAcces: 'Utilisateur' };
const handOvers = new Tickets();

function offerHandOver({ query }, session) {
  demandFields(query, agendaApplication);
  return page(selfPostingForm(classicPath, { ...agendaApplication, token: handOvers.issue(session) }));
}

function acceptHandOver({ form, cookies }, session) {
  demandFields(form, agendaApplication);
  const token = form.get('token');
  demand(handOvers.redeem(token) === session, 'unknown or spent token', 403);

  // A bridge that is still alive keeps its cookie and its earlier tokens, so reads in flight go on working.
  const { bridges } = session;
  const bridge = bridges.has(cookies[bridgeCookie]) ? cookies[bridgeCookie] : bridges.issue(new Set());
  bridges.get(bridge).add(token);
  return withCookie(portalPage('Agenda', html`Chargement en cours...`), bridgeCookie, bridge);
}

portal.get('/OpDotNet/commun/Login/aspxtoasp.aspx', signedIn(offerHandOver));
portal.post(classicPath, signedIn(acceptHandOver));
