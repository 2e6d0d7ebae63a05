// The school's "hub" site: course-unit results, and the locator of each student's calendar export.
import { schoolDomain } from './hosts.js';
import { portal } from './portal/site.js';
import { addServiceProvider } from './sign-on/service-provider.js';
import { demand, json, page, redirect } from './web/answers.js';
import { html, plainDocument } from './web/html.js';
import { openSite } from './web/site.js';
import { Tickets } from './web/tickets.js';
import { resultsOf } from './world/groups.js';
import { accountOf } from './world/people.js';

const hub = openSite('hub');
const { signIn, userOf } = addServiceProvider(hub);
const tokens = new Tickets('hub.');
const home = `${hub.origin}/comp2/`;

const signedIn = (handler) => (request) => {
  const user = userOf(request);
  return user ? handler(request, user) : signIn(home);
};

// The hub is careless with types: numbers come as texts with a decimal comma, and either credit may be missing.
function resultRow({ unit, year, semester, passed }, index) {
  return {
    code: unit.fullCode,
    nom: unit.title,
    credit_presente: [unit.ects, String(unit.ects).replace('.', ','), null][index % 3],
    credit_calcule: unit.ects,
    semestre: `S${semester}`,
    chrono_semestre: index % 2 ? String(semester - 4) : semester - 4,
    annee: year,
    valide: passed === undefined ? null : passed ? 'Validé' : 'Non validé',
  };
}

hub.get(
  '/comp2/',
  signedIn((_, user) => page(plainDocument('Hub', html`<div id="app">Bonjour ${user.firstName}</div>`))),
);

hub.get(
  '/comp2/back/api/login',
  signedIn(() => redirect(home)),
);

hub.post(
  '/comp2/back/api/login',
  signedIn(({ headers }, user) => {
    if (headers['x-requested-with'] !== 'XMLHttpRequest') return json({ status_code: 400 }, 400);
    return json({ status_code: 200, token: tokens.issue(user) });
  }),
);

hub.get(
  '/comp2/back/api/resultat_ue/{id}',
  signedIn(({ headers, parameters }, user) => {
    const bearer = tokens.get(/^Bearer (\S+)$/.exec(headers.authorization)?.[1]);
    if (bearer !== user) return json({ status_code: 401 }, 401);
    if (parameters.id !== user.id) return json({ status_code: 403 }, 403);
    const welcomeDay = { code: 'EVE-RENTREE', nom: 'Journée de rentrée', credit_calcule: 0 };
    return json({ status_code: 200, data: [...resultsOf(user).map(resultRow), welcomeDay] });
  }),
);

hub.post('/veldtools/export-ics/ws-getICSlocation.php', ({ headers, form }) => {
  demand(headers.origin === portal.origin, 'wrong Origin', 403);
  const login = form.get('login');
  demand(login?.toLowerCase().endsWith(`@${schoolDomain}`), 'login must be an address of the school');
  return json({ answer: accountOf(login)?.feedUrl ?? '' });
});
