// Moodle: the launch page that hands a token to the mobile app, and the REST service that takes the token.
import { addServiceProvider } from './sign-on/service-provider.js';
import { demand, demandFields, json, page, redirect, withCookie, withQuery } from './web/answers.js';
import { html, plainDocument } from './web/html.js';
import { openSite } from './web/site.js';
import { randomToken, Tickets } from './web/tickets.js';
import { groupOf } from './world/groups.js';

export const moodle = openSite('moodle');

/** The course in which the attendance sheets are posted. */
export const sheetCourse = { id: 2579, fullname: "Feuilles d'émargement", shortname: 'EMARGEMENT' };

/** The functions of the REST service, by name: each takes the query and the token's user, and gives a JSON value. */
export const webServiceFunctions = new Map();

const { signIn, userOf } = addServiceProvider(moodle);
const sessions = new Tickets();
const tokens = new Tickets();

const launchPath = '/admin/tool/mobile/launch.php';
const entryPath = '/auth/shibboleth/index.php';
const launchQuery = { service: 'moodle_mobile_app', urlscheme: 'moodlemobile' };

export const userOfToken = (token) => tokens.get(token);

/** Moodle reports a failure with status 200 and a value of this shape. */
export const moodleError = (errorcode, message) => ({ exception: 'moodle_exception', errorcode, message });

// Moodle numbers its users in its own way.
const moodleIdOf = (user) => 70_000 + Number(user.id);

moodle.get(launchPath, ({ query, cookies }) => {
  demandFields(query, launchQuery);
  const [passport] = demand(/^\d{5}$/.exec(query.get('passport')), 'passport must be five digits');
  const user = sessions.get(cookies.MoodleSession);
  if (!user) return withCookie(redirect(moodle.origin + entryPath, 303), 'tool_mobile_launch', passport);

  const launchToken = Buffer.from([randomToken(), tokens.issue(user), randomToken()].join(':::')).toString('base64');
  return redirect(`moodlemobile://token=${launchToken}`, 303);
});

moodle.get(entryPath, (request) => {
  const user = userOf(request);
  if (!user) return signIn(moodle.origin + entryPath);

  const passport = request.cookies.tool_mobile_launch;
  const resumesLaunch = passport && !user.landsOnMoodleDashboard;
  const next = resumesLaunch ? withQuery(launchPath, { ...launchQuery, passport }) : '/my/';
  return withCookie(redirect(moodle.origin + next, 303), 'MoodleSession', sessions.issue(user));
});

moodle.get('/my/', ({ cookies }) => {
  const user = sessions.get(cookies.MoodleSession);
  if (!user) return redirect(moodle.origin + entryPath, 303);
  return page(plainDocument('Tableau de bord', html`<h1>Bonjour, ${user.firstName} !</h1>`));
});

moodle.get('/webservice/rest/server.php', ({ query }) => {
  demandFields(query, { moodlewsrestformat: 'json' });
  const user = userOfToken(query.get('wstoken'));
  if (!user) return json(moodleError('invalidtoken', 'Jeton non valide'));
  const call = webServiceFunctions.get(query.get('wsfunction'));
  return json(call ? call(query, user) : moodleError('invalidrecord', 'Fonction inconnue'));
});

webServiceFunctions.set('core_webservice_get_site_info', (_, user) => ({
  sitename: 'Moodle Norvane',
  siteurl: moodle.origin,
  userid: moodleIdOf(user),
  username: user.login,
  firstname: user.firstName,
  lastname: user.lastName,
  fullname: user.name,
}));

webServiceFunctions.set('core_enrol_get_users_courses', (query, user) => {
  if (query.get('userid') !== String(moodleIdOf(user))) return moodleError('nopermissions', 'Accès refusé');
  const courses = groupOf(user).units.map((unit) => ({
    id: unit.moodleId,
    fullname: `${unit.code} - ${unit.title}`,
    shortname: unit.code,
  }));
  return [...courses, sheetCourse].map((course) => ({ ...course, visible: 1, format: 'topics', progress: null }));
});
