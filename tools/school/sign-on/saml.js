// The messages between a service provider and the identity provider. Both live in this process, so a message needs
// no signature: it carries the number under which its sender keeps the facts, and is good for one reading.
import { originOf } from '../hosts.js';
import { demand } from '../web/answers.js';
import { randomToken, Tickets } from '../web/tickets.js';

export const identityProviderId = `${originOf('idp')}/idp/shibboleth`;

export const singleSignOnUrl = (binding) => `${originOf('idp')}/idp/profile/SAML2/${binding}/SSO`;

const messages = new Tickets('_');

// The tail puts "+", "/" and "=" into the Base64 text, which a client that encodes its forms badly would spoil.
function encode(kind, facts) {
  const xml = `<samlp:${kind} ID="${messages.issue({ kind, ...facts })}" Version="2.0"/><!--???>>>???>>> -->`;
  return Buffer.from(xml).toString('base64');
}

function decode(kind, encoded) {
  const xml = Buffer.from(encoded ?? '', 'base64').toString();
  const facts = messages.redeem(/ID="(\w+)"/.exec(xml)?.[1]);
  const intact = Buffer.from(xml).toString('base64') === encoded;
  demand(intact && facts?.kind === kind, `unknown, damaged or replayed ${kind}`);
  return facts;
}

/** The fields that ask for the user to be sent to `consumer` once signed in. `state` comes back with the response. */
export function requestFields(consumer, state) {
  const relayState = `ss:mem:${randomToken()}`;
  return { SAMLRequest: encode('AuthnRequest', { consumer, state, relayState }), RelayState: relayState };
}

function readFields(kind, name, fields) {
  const facts = decode(kind, fields.get(name));
  demand(fields.get('RelayState') === facts.relayState, 'wrong RelayState');
  return facts;
}

export const readAuthnRequest = (fields) => readFields('AuthnRequest', 'SAMLRequest', fields);

export function responseFields({ consumer, state, relayState }, user) {
  return { SAMLResponse: encode('Response', { consumer, state, relayState, user }), RelayState: relayState };
}

/** The `user` and the `state` of a response that was posted to the consumer that it was made for. */
export function readResponse({ form, url }) {
  const response = readFields('Response', 'SAMLResponse', form);
  demand(response.consumer === url.href, 'the response is meant for another service');
  return response;
}
