// The only place where a password is typed. It vouches for the user to the identity provider with a one-use ticket.
import { originOf } from '../hosts.js';
import { demand, demandFields, page, redirect, withCookie, withQuery } from '../web/answers.js';
import { hiddenInputs, html, plainDocument } from '../web/html.js';
import { openSite } from '../web/site.js';
import { randomToken, Tickets } from '../web/tickets.js';
import { accountOf } from '../world/people.js';

const cas = openSite('cas');
const executions = new Tickets();
const tickets = new Tickets('ST-');

export const casLoginUrl = (service) => withQuery(`${cas.origin}/cas/login`, { service });

/** The user whom the ticket was issued to, provided that it was issued for this service and not used before. */
export function redeemTicket(ticket, service) {
  const issued = tickets.redeem(ticket);
  return issued?.service === service ? issued.user : undefined;
}

function loginPage(service, browser, refused) {
  const execution = executions.issue({ service, browser });
  const body = html`<h1>Service central d'authentification</h1>
${refused && html`<p id="loginErrorsPanel" class="errors">Mauvais identifiant / mot de passe.</p>`}
<form id="fm1" method="post" action="${withQuery('login', { service, locale: 'fr' })}">
<label>Identifiant : <input id="username" name="username" type="text" value=""></label>
<label>Mot de passe : <input id="password" name="password" type="password" value=""></label>
${hiddenInputs({ execution, _eventId: 'submit', geolocation: '' })}<button type="submit">Se connecter</button>
</form>`;
  return page(plainDocument('CAS – Norvane', body), refused ? 401 : 200);
}

cas.get('/cas/login', ({ query, cookies }) => {
  const service = query.get('service');
  demand(service?.startsWith(`${originOf('idp')}/`), 'Application non autorisée à utiliser CAS', 403);
  const browser = cookies.CASSESSION ?? randomToken();
  return withCookie(loginPage(service, browser, false), 'CASSESSION', browser, '/cas');
});

cas.post('/cas/login', ({ query, form, cookies }) => {
  const { service, browser } = demand(executions.redeem(form.get('execution')), 'unknown or spent execution');
  demand(cookies.CASSESSION === browser, 'the form was given to another browser');
  demandFields(query, { service, locale: 'fr' });
  demandFields(form, { _eventId: 'submit', geolocation: '' });

  const user = accountOf(form.get('username') ?? '');
  if (!user || form.get('password') !== user.password) return loginPage(service, browser, true);
  return redirect(withQuery(service, { ticket: tickets.issue({ service, user }) }));
});
