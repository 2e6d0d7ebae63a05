// A person's page in the directory, and the student's own record: an entry page that lists its tabs as frames, and
// the Parcours, Dossier and calendar-export tabs, which want the record's GObjet.
import { createHash } from 'node:crypto';
import { tafOf } from '../sheets.js';
import { demand, demandFields } from '../web/answers.js';
import { html } from '../web/html.js';
import { schoolYearOf, today } from '../world/dates.js';
import { memberById } from '../world/directory.js';
import { groupOf } from '../world/groups.js';
import { nestedTables, portalPage } from './layout.js';
import { signedIn } from './sessions.js';
import { portal } from './site.js';

export const photoFolder = '/DataOp/Outils/Annuaire/Photos';
const dossierFolder = '/OpDotNet/eplug/Annuaire/Navigation/Dossier';

/** The GUID of a person's record, which the portal writes in capitals on some pages. */
export function recordGuid(id) {
  const hex = createHash('sha256').update(`record ${id}`).digest('hex');
  return [hex.slice(0, 8), hex.slice(8, 12), hex.slice(12, 16), hex.slice(16, 20), hex.slice(20, 32)].join('-');
}

// The photo's address is written in one of three ways, as successive versions of the portal did.
function photoSource(person) {
  if (!person.hasPhoto) return '/images/photo_defaut.gif';
  const file = `${person.id}.png`;
  return [`${portal.origin}${photoFolder}/${file}`, `${photoFolder}/${file}`, `Photo.aspx?id=${person.id}`][
    Number(person.id) % 3
  ];
}

function personPage(person, session) {
  const imageId = Number(person.id) % 2 ? 'imgUcImage1' : 'ctl00_cphContenu_imgUcImage2';
  // The own record's link appears only once the directory's frameset has been opened in this session.
  const own = person.id === session.user.id && session.state.directory?.opened;
  const link =
    own &&
    html`<a href="Dossier.aspx?GObjet=${recordGuid(person.id).toUpperCase()}&IdObjet=${person.id}">Mon dossier</a>`;
  return portalPage(
    'Dossier',
    html`<img src="/images/logo.gif" id="logo"><div class="Fiche"><img id="${imageId}" src="${photoSource(person)}" width=96>
<b>${person.lastName}</b> ${person.firstName}</div>${link}`,
  );
}

portal.get(
  `${dossierFolder}/Dossier.aspx`,
  signedIn(({ query }, session) => {
    demandFields(query, { IdTypeObjet: '25', IdApplication: '142' });
    if (query.has('TypeAcces')) demandFields(query, { TypeAcces: 'Utilisateur' });
    demand(['134', '133'].includes(query.get('IdAnn')), 'unknown directory');
    const [id] = demand(/^\d+$/.exec(query.get('IdObjet') ?? ''), 'IdObjet must be a number');
    const person = demand(memberById(id), 'no such person', 404);
    return personPage(person, session);
  }),
);

/** The entry of the student's own record. Only some students' pages name the record in their frames. */
export function ownRecordEntry(query, { user }) {
  demandFields(query, { IdLien: '190' });
  const named = user.id !== '43';
  const frame = (id, tab) =>
    html`addFrame("Navigation/Dossier/Onglet.aspx?GObjet=${recordGuid(id)}&IdObjet=${id}&IdOnglet=${tab}");\n`;
  // Another person's record whose number begins with the student's.
  const calls = [frame(`${user.id}1`, 63), named && frame(user.id, 63), frame(user.id.slice(0, 1), 96)];
  return portalPage('Ma fiche', html`<script>${calls}</script>`);
}

// A record's tab, for its owner only.
function recordTab(tab, render) {
  return signedIn(({ query }, session) => {
    const { user } = session;
    demandFields(query, {
      IdObjet: user.id,
      IdTypeObjet: '26',
      intIdUtilisateur: user.id,
      IdOnglet: tab,
      IdAnnDos: '134',
    });
    demand(query.get('GObjet')?.toLowerCase() === recordGuid(user.id), 'GObjet names another record', 403);
    return portalPage('Dossier', render(user));
  });
}

const slashDate = (date) => `${date.slice(6)}/${date.slice(4, 6)}/${date.slice(0, 4)}`;

function enrolment(year, level) {
  const link = html`<a href="#" onclick="AfficherInscription(${year});return false;"> ${year} - ${level} </a>`;
  return html`<tr><td>${link}</td><td class="gris">Cycle ingénieur</td></tr>
<tr><td colspan=2><font size=1>Du ${slashDate(`${year}0901`)} <br>au ${slashDate(`${year + 1}0831`)}</font></td></tr>`;
}

// demo2 has no sheet of their own. Their record writes the year as a sheet prints it, and names the campus and TAF
// of their group in its own words, so that a header can be composed from it.
const writesAsTheSheets = (user) => user.login === 'demo2';

function parcoursTab(user) {
  const year = schoolYearOf(today());
  // Listed oldest first. The others' first year is shown twice, as the portal does after a change of course.
  const years = writesAsTheSheets(user)
    ? [enrolment(year - 1, 'FISE A1'), enrolment(year, 'FISE A2')]
    : [enrolment(year - 2, 'A1'), enrolment(year - 2, 'A1'), enrolment(year - 1, 'A2'), enrolment(year, 'A3')];
  return html`<input type="hidden" name="ProcessNom" value="Parcours">
<input type="hidden" id="ProcessNom" value="Inscription - Inscription - Cycle ingénieur - FISE">
${nestedTables(html`<table class="Parcours">${years}</table>`)}`;
}

function field(id, value, wrapped) {
  const shown = wrapped
    ? html`<div class="form_fieldContent"><span class="form_fieldValue">${value}</span></div>`
    : html`<span class="form_fieldValue">\n      ${value}\n    </span>`;
  return html`<div id="${id}" class="form_field"><label class="form_fieldLabel">${id}</label>${shown}</div>\n`;
}

const capitalised = (word) => word.charAt(0).toUpperCase() + word.slice(1);

function dossierTab(user) {
  const year = schoolYearOf(today());
  const [campus, taf] = writesAsTheSheets(user)
    ? [capitalised(groupOf(user).campus), tafOf(user).replace(' & ', ' et ')]
    : ['Valmor', 'Robotique'];
  return nestedTables(html`${field('NRVA_CAMPUS_COUR', campus, false)}
${field('NRVA_ENTREE', `01/09/${year - 2}`, true)}
${field('NRVA_SORTIE', `31/08/${year + 1}`, false)}
${field('NVX_LV2_CHOIX', user.id === '42' ? 'Espagnol' : '', true)}
${field('NRVA_CHOIX_TAF1', taf, false)}
${field('NRVA_CHOIX_TAF2', 'Data science', true)}
${field('CURS_PRI_INSC', 'Classes préparatoires', false)}
<script>document.getElementById('NRVA_SORTIE').title = "x";</script>`);
}

const exportTab = (user) =>
  user.feedUrl
    ? html`<p>Ton agenda : <a href="${user.feedUrl}" target="_blank">${user.feedUrl}</a></p>`
    : html`<p>Aucun export.</p>`;

const tabs = '/OpDotNet/Eplug/Annuaire/Navigation/Dossier';
portal.get('/OpDotNet/Eplug/FPC/Process/Annuaire/Parcours/Parcours.aspx', recordTab('63', parcoursTab));
portal.get(`${tabs}/NRVA_DossierEtudiant.opx`, recordTab('96', dossierTab));
portal.get(`${tabs}/NRVA_export_ics.opx`, recordTab('153', exportTab));
