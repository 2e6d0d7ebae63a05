// "Where are you from": the federation's page on which the user picks an identity provider.
import { demand, demandFields, page, redirect, withQuery } from '../web/answers.js';
import { html, plainDocument } from '../web/html.js';
import { openSite } from '../web/site.js';
import { identityProviderId } from './saml.js';

const wayf = openSite('wayf');

/** The address that asks for the user's choice and sends it to `back` as `entityID`. */
export const wayfUrl = (service, back) => withQuery(`${wayf.origin}/WAYF`, { entityID: service, return: back });

function returnAddress({ query }) {
  const back = query.get('return');
  demand(query.has('entityID') && back?.startsWith(`${query.get('entityID')}/`), 'wrong return address');
  return back;
}

wayf.get('/WAYF', (request) => {
  returnAddress(request);
  const body = html`<form id="IdPList" method="post" action="${request.path + request.url.search}">
<select name="user_idp">
<option value="https://idp.outside.example/idp/shibboleth">Université d'ailleurs</option>
<option value="${identityProviderId}">Norvane</option>
</select>
<input type="submit" name="Select" value="Select">
</form>`;
  return page(plainDocument('Sélection de votre établissement', body));
});

wayf.post('/WAYF', (request) => {
  demandFields(request.form, { user_idp: identityProviderId, Select: 'Select' });
  return redirect(withQuery(returnAddress(request), { entityID: identityProviderId }));
});
