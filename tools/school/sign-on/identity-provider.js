// Takes a service's request, leaves the password to CAS, asks for the user's consent and answers the service.
import { demand, page, redirect, withCookie, withQuery } from '../web/answers.js';
import { hiddenInputs, html, plainDocument, selfPostingForm } from '../web/html.js';
import { openSite } from '../web/site.js';
import { randomToken, Tickets } from '../web/tickets.js';
import { casLoginUrl, redeemTicket } from './cas.js';
import { readAuthnRequest, responseFields } from './saml.js';

const provider = openSite('idp');
const conversations = new Tickets();

const flowPath = '/idp/profile/flow';
const callbackPath = '/idp/Authn/External';
const callbackUrl = provider.origin + callbackPath;

function begin(fields) {
  const key = conversations.issue({ request: readAuthnRequest(fields), csrfToken: randomToken() });
  return withCookie(redirect(withQuery(flowPath, { execution: 'e1s1' })), 'JSESSIONID', key, '/idp');
}

function conversationOf({ cookies }) {
  return demand(conversations.get(cookies.JSESSIONID), 'Requête périmée : les cookies sont nécessaires');
}

function consentButtons({ user }) {
  if (!user.consentWithButtons) {
    return html`<input type="submit" name="_eventId_AttributeReleaseRejected" value="Refuser">
<input type="submit" name="_eventId_proceed" value="Accepter">`;
  }
  return html`<p><label><input type="checkbox" name="saveconsent" value="true"> Se souvenir de mon choix</label></p>
<button type="submit" name="yes" value="Accept">Accepter</button>
<button type="submit" name="no" value="Reject">Refuser</button>`;
}

function consentPage(conversation) {
  const { user, request, csrfToken } = conversation;
  const body = html`<p>${new URL(request.consumer).host} recevra votre nom (${user.name}) et votre adresse.</p>
<form action="${withQuery(flowPath, { execution: 'e1s2' })}" method="post">
${hiddenInputs({ csrf_token: csrfToken })}${consentButtons(conversation)}
</form>`;
  return page(plainDocument('Diffusion des informations', body));
}

/**
 * "accepted", "refused", or undefined when the post names neither choice. The page with buttons is then shown again,
 * as its provider does; the older page takes anything but its accepting input alone for a refusal.
 */
function consentAnswer({ user }, form) {
  const [accept, refuse] = user.consentWithButtons
    ? ['yes', 'no']
    : ['_eventId_proceed', '_eventId_AttributeReleaseRejected'];
  if (form.has(refuse)) return 'refused';
  if (form.has(accept)) return 'accepted';
  return user.consentWithButtons ? undefined : 'refused';
}

provider.post('/idp/profile/SAML2/POST/SSO', ({ form }) => begin(form));
provider.get('/idp/profile/SAML2/Redirect/SSO', ({ query }) => begin(query));

provider.get(flowPath, (request) => {
  const conversation = conversationOf(request);
  return conversation.user ? consentPage(conversation) : redirect(casLoginUrl(callbackUrl));
});

provider.get(callbackPath, (request) => {
  const conversation = conversationOf(request);
  conversation.user = demand(redeemTicket(request.query.get('ticket'), callbackUrl), 'invalid ticket', 403);
  return redirect(withQuery(flowPath, { execution: 'e1s2' }));
});

provider.post(flowPath, (request) => {
  const { form, cookies } = request;
  const conversation = conversationOf(request);
  demand(conversation.user && form.get('csrf_token') === conversation.csrfToken, 'wrong csrf_token', 403);
  const answer = consentAnswer(conversation, form);
  if (!answer) return consentPage(conversation);
  conversations.delete(cookies.JSESSIONID);
  demand(answer === 'accepted', 'Diffusion refusée', 403);
  return page(selfPostingForm(conversation.request.consumer, responseFields(conversation.request, conversation.user)));
});
