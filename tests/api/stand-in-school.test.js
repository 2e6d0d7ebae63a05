// The other tests prove nothing if the stand-in lets mistakes through.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { originOf } from '../../tools/school/hosts.js';
import { own, until } from '../support/kova.js';
import { startSchool } from '../support/school.js';
import { Visitor } from '../support/visitor.js';

const school = own(await startSchool());
const [portal, hub, moodle] = ['veld', 'hub', 'moodle'].map(originOf);
const choice = { user_idp: `${originOf('idp')}/idp/shibboleth`, Select: 'Select' };
const contextUrl = `${portal}/OpDotNet/Context/context.jsx?appId=0`;
const handOverUrl = `${portal}/OpDotnet/commun/Login/aspxtoasp.aspx?url=/EPlug/Agenda/Agenda.asp&IdApplication=190&TypeAcces=Utilisateur`;

beforeEach(() => school.reset());

async function reachCas(visitor, address) {
  return visitor.submit(await visitor.visit(address), choice);
}

test('the portal knows a visitor from the sign-on until the session is lost', async () => {
  const visitor = new Visitor(school);
  await visitor.signInToPortal('demo');
  assert.match((await visitor.visit(contextUrl)).text, /Op\.CurrentUserId=42;/);

  const handOver = await visitor.visit(handOverUrl);
  assert.equal((await visitor.submit(handOver)).status, 200);
  assert.equal((await visitor.submit(handOver)).status, 403, 'a token serves once');

  await school.fault({ action: 'lose-session' });
  assert.match((await visitor.visit(handOverUrl)).url, /OPErreur\.aspx\?errCode=1/);
  assert.match((await visitor.visit(contextUrl)).text, /Op\.CurrentUserId=0;/);
});

test('a week page is long and whole, even an empty one, and short once the bridge has lapsed', async () => {
  const visitor = new Visitor(school);
  await visitor.signInToPortal('demo');
  const handOver = await visitor.visit(handOverUrl);
  const [, token] = /name="token" value="([^"]*)"/.exec(handOver.text);
  await visitor.submit(handOver);
  const week = (calendar) =>
    visitor.visit(
      `${portal}/Eplug/Agenda/Agenda.asp?IdApplication=190&TypeAcces=Utilisateur&groupe=31&token=${token}`,
      {
        method: 'POST',
        form: { NomCal: calendar, TypVis: 'Vis-Sem.xsl', DebHor: '07', FinHor: '20', ValGra: '60', NumLng: '1' },
      },
    );

  for (const calendar of ['USR42', 'RES999999']) {
    const { status, text } = await week(calendar);
    assert.equal(status, 200, calendar);
    assert.ok(Buffer.byteLength(text) >= 10_000, calendar);
    assert.match(text, /<\/html>\s*$/, calendar);
  }
  assert.match((await week('USR42')).text, /DetEve\('/);
  assert.doesNotMatch((await week('RES999999')).text, /DetEve\('/);

  await school.fault({ action: 'lapse-bridge' });
  assert.ok(Buffer.byteLength((await week('USR42')).text) < 10_000);
});

test('as a real school does, the portal gives its cookie before any sign-in, and the CAS asks again', async () => {
  const visitor = new Visitor(school);
  await visitor.visit(portal);
  assert.match(visitor.cookiesOf(portal).header, /ASP\.NET_SessionId=/);
  const refused = await visitor.submit(await reachCas(visitor, `${hub}/comp2/`), { username: 'demo', password: 'x' });
  assert.equal(refused.status, 401);
  assert.match(refused.text, /<form id="fm1"[\s\S]*type="password"/);
});

test('the sign-on refuses what a careless client would send', async () => {
  const credentials = { username: 'demo', password: 'demo' };
  const consent = (visitor, cas) => visitor.submit(cas, credentials);
  const both = { _eventId_proceed: 'Accepter', _eventId_AttributeReleaseRejected: 'Refuser' };
  const mistakes = {
    'wrong password': [401, (visitor, cas) => visitor.submit(cas, { ...credentials, password: 'demo2' })],
    'no cookies': [400, (_, cas) => consent(new Visitor(school), cas)],
    'form used twice': [400, (visitor, cas) => consent(visitor, cas).then(() => consent(visitor, cas))],
    'both buttons': [403, async (visitor, cas) => visitor.submit(await consent(visitor, cas), both)],
    'forged ticket': [403, (visitor) => visitor.visit(`${originOf('idp')}/idp/Authn/External?ticket=ST-1`)],
  };
  for (const [name, [status, commit]] of Object.entries(mistakes)) {
    const visitor = new Visitor(school);
    assert.equal((await commit(visitor, await reachCas(visitor, `${hub}/comp2/`))).status, status, name);
  }
});

test("the hub gives results only for its token and to the token's owner", async () => {
  const visitor = new Visitor(school);
  const api = `${hub}/comp2/back/api`;
  await visitor.passSignOn(await reachCas(visitor, `${api}/login`), 'demo');
  const login = await visitor.visit(`${api}/login`, {
    method: 'POST',
    headers: { 'x-requested-with': 'XMLHttpRequest' },
  });
  const headers = { authorization: `Bearer ${login.json.token}` };

  assert.ok((await visitor.visit(`${api}/resultat_ue/42`, { headers })).json.data.length > 0);
  assert.equal((await visitor.visit(`${api}/resultat_ue/43`, { headers })).status, 403);
  assert.equal((await visitor.visit(`${api}/resultat_ue/42`)).status, 401);
});

test("Moodle's web service takes only the token of a launch", async () => {
  const visitor = new Visitor(school);
  const launch = `${moodle}/admin/tool/mobile/launch.php?service=moodle_mobile_app&passport=12345&urlscheme=moodlemobile`;
  const { headers } = await visitor.passSignOn(await reachCas(visitor, launch), 'demo');
  const [, token] = atob(headers.location.replace('moodlemobile://token=', '')).split(':::');
  const siteInfo = `${moodle}/webservice/rest/server.php?wsfunction=core_webservice_get_site_info&moodlewsrestformat=json`;

  assert.equal((await visitor.visit(`${siteInfo}&wstoken=${token}`)).json.username, 'demo');
  assert.equal((await visitor.visit(`${siteInfo}&wstoken=other`)).json.errorcode, 'invalidtoken');
});

test('faults strike the requests that they name, as often as they say', async () => {
  const address = 'https://club.outside.example/Agenda.ics';
  const visit = () => new Visitor(school).visit(address);
  await school.publish(address, { body: 'BEGIN:VCALENDAR' });
  await school.fault({ host: 'cas.norvane.example', action: 'drop' });
  for (const action of ['status', 'drop', 'truncate', 'hang']) await school.fault({ path: 'agenda', action, times: 1 });

  assert.equal((await visit()).status, 503);
  await assert.rejects(visit(), /socket hang up/);
  await assert.rejects(visit(), /aborted/);

  const held = visit();
  const [, , , entry] = await until(() => school.requests().then((all) => all.length === 4 && all));
  assert.equal(entry.ended_ms, null);
  await school.clearFaults();
  assert.equal((await held).text, 'BEGIN:VCALENDAR');
});

test('a queued request reaches the school only once a reset has forgotten what came before', async () => {
  await school.fault({ path: 'context.jsx', action: 'queue' });
  const held = new Visitor(school).visit(contextUrl);
  await until(async () => (await school.faults())[0].struck === 1);
  assert.deepEqual(await school.requests(), []);

  await school.reset();
  assert.equal((await held).status, 200);
  assert.deepEqual(
    (await school.requests()).map(({ path }) => path),
    ['/OpDotNet/Context/context.jsx'],
  );
});
