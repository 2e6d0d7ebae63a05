// The directory: a frameset whose search frame posts a form, and whose results frame is an ASP.NET grid that keeps its
// page in the portal session. Each postback must send back the hidden fields of a page shown since the last search.
import { answer, demand, demandFields, page } from '../web/answers.js';
import { hiddenInputs, html } from '../web/html.js';
import { randomToken } from '../web/tickets.js';
import { hidesEmail, isDirectory, memberById, rowsPerPage, searchDirectory } from '../world/directory.js';
import { photoOf } from '../world/photos.js';
import { nestedTables, portalPage } from './layout.js';
import { ownRecordEntry, photoFolder } from './record.js';
import { signedIn } from './sessions.js';
import { portal } from './site.js';

const root = '/OpDotNet/Eplug/Annuaire';
const pagerTarget = 'objets$Objets$_dataGridPager';

const directoryOf = (session) => {
  session.state.directory ??= { opened: false };
  return session.state.directory;
};

function frame(name) {
  return signedIn((_, session) => {
    const directory = directoryOf(session);
    directory.frames = new Set([...(directory.frames ?? []), name]);
    return portalPage('Annuaire', html`<div id="${name}"></div>`);
  });
}

portal.get(
  `${root}/Accueil.aspx`,
  signedIn(({ query }, session) => {
    demand(query.get('IdApplication') === '142', 'IdApplication must be "142"');
    if (query.get('TypeAcces') === 'MaFiche') return ownRecordEntry(query, session);
    demandFields(query, { TypeAcces: 'Utilisateur', IdLien: '242', groupe: '31' });
    directoryOf(session).opened = true;
    return page(html`<html><head><title>Annuaire</title></head>
<frameset rows="60,*"><frame src="AnnTop.aspx"><frameset cols="260,*">
<frame src="Navigation/NavigationBase.aspx"><frame name="contenu" src="Navigation/Contenu.aspx"></frameset></frameset></html>`);
  }),
);
portal.get(`${root}/AnnTop.aspx`, frame('top'));
portal.get(`${root}/Navigation/OngletsNavigation.aspx`, frame('tabs'));
portal.get(`${root}/Navigation/NavigationBase.aspx`, frame('navigation'));

// The form also holds a stray hidden copy of the button, which the portal's own script leaves behind.
portal.get(
  `${root}/Navigation/Recherche.aspx`,
  signedIn((_, session) => {
    const directory = directoryOf(session);
    directory.searchState = randomToken();
    const fields = { __VIEWSTATE: directory.searchState, __EVENTVALIDATION: randomToken(), btnRecherche: '' };
    return portalPage(
      'Recherche',
      html`<form method="post" action="Recherche.aspx" id="Form1">
${hiddenInputs(fields)}<select name="ddlAnnuaires"><option value="134|30">Étudiants<option value="133|30">Personnels</select>
<input type="text" name="txtRecherche" value=""><input type="submit" name="btnRecherche" value="Chercher">
</form>`,
    );
  }),
);

portal.post(
  `${root}/Navigation/Recherche.aspx`,
  signedIn(({ form }, session) => {
    const directory = directoryOf(session);
    demandFields(form, { __VIEWSTATE: directory.searchState ?? '-', btnRecherche: 'Chercher' });
    const [id, size] = demand(
      form.getAll('ddlAnnuaires').length === 1 && form.get('ddlAnnuaires'),
      'no directory',
    ).split('|');
    demand(isDirectory(id) && size === '30', 'unknown directory');
    demand(form.getAll('txtRecherche').length === 1, 'txtRecherche must be given once');
    // Until the frameset has been opened in this session, the grid has nothing to show.
    directory.grid = directory.opened ? { id, term: form.get('txtRecherche'), page: 1, states: new Set() } : undefined;
    return portalPage('Recherche', html`<script>parent.contenu.location.reload()</script>`);
  }),
);

function memberRow(person, directory, index) {
  const open = `ouvrirDossierObjet(${person.id},25)`;
  const mail =
    !hidesEmail(person, directory) &&
    person.email &&
    html`<td class="mail"><A href="mailto:${person.email}">${person.email}</A>`;
  // Some rows have their cells left open, as the portal writes them.
  const close = index % 3 === 0 ? '' : html`</td>`;
  return html`<TR class="${index % 2 ? 'DataGridAltItem' : 'DataGridItem'}"><td width=24><a href="#" onclick="${open};return false;"><img src="/images/fiche.gif" border=0></a>${close}
<td><a href="#" onclick="${open};return false;"><b>${person.lastName}</b></a>${close}
<td><a href="#" onClick="${open}">
  ${person.firstName} </a>${close}
${mail || html`<td>&nbsp;`}</TR>
`;
}

const pagerLink = (number) => html`<a href="javascript:__doPostBack('${pagerTarget}','${number}')">${number}</a>`;

function pager(current, total) {
  if (total < 2) return '';
  const near = Array.from({ length: 5 }, (_, index) => current - 2 + index).filter((n) => n > 1 && n < total);
  const numbers = [...new Set([1, ...near, total])];
  const marks = numbers.map((number, index) => {
    const gap = index > 0 && number - numbers[index - 1] > 1 ? html` ... ` : ' ';
    const mark = number === current ? html`<span class="DataGridPagerCurrentPage">${number}</span>` : pagerLink(number);
    return html`${gap}${mark}`;
  });
  return html`<TR class="DataGridPager"><td colspan=4 align=center>${marks}</td></TR>`;
}

function gridPage(directory) {
  const { grid } = directory;
  const members = grid ? searchDirectory(grid.id, grid.term) : [];
  const total = Math.max(1, Math.ceil(members.length / rowsPerPage));
  if (grid) grid.page = Math.min(grid.page, total);
  const shown = grid ? members.slice((grid.page - 1) * rowsPerPage, grid.page * rowsPerPage) : [];
  const state = randomToken();
  grid?.states.add(state);
  const fields = { __EVENTTARGET: '', __EVENTARGUMENT: '', __VIEWSTATE: state };
  const rows = shown.map((person, index) => memberRow(person, grid.id, index));
  return portalPage(
    'Annuaire',
    html`<form method="post" action="Contenu.aspx" id="Form1">
${hiddenInputs(fields)}<input type="hidden" value="sans nom">
${nestedTables(html`<table id="objets_Objets__dataGrid" class="DataGrid" cellspacing=0 border=1>
<tr class="DataGridHeader"><td>&nbsp;<td><a href="javascript:__doPostBack('objets$Objets$_dataGrid$_ctl1$_ctl0','')">Nom</a><td>Prénom<td>Courriel</tr>
${rows.length > 0 ? rows : html`<tr><td colspan=4>Aucun résultat</td></tr>`}
${grid && pager(grid.page, total)}
</table>`)}
</form>`,
  );
}

portal.get(
  `${root}/Navigation/Contenu.aspx`,
  signedIn((_, session) => gridPage(directoryOf(session))),
);

portal.post(
  `${root}/Navigation/Contenu.aspx`,
  signedIn(({ form }, session) => {
    const directory = directoryOf(session);
    // Where a name comes twice, as the form sends the page's own empty copy first, the last one counts.
    const last = (name) => form.getAll(name).at(-1);
    if (!directory.grid?.states.has(last('__VIEWSTATE'))) {
      return portalPage('Erreur', html`<b>Erreur serveur</b> : Validation of viewstate MAC failed.`, 500);
    }
    demand(last('__EVENTTARGET') === pagerTarget, 'unknown postback');
    const wanted = Number(demand(/^\d+$/.exec(last('__EVENTARGUMENT') ?? ''), 'no page')[0]);
    directory.grid.page = Math.max(1, wanted);
    return gridPage(directory);
  }),
);

const imageAnswer = (id) => {
  const person = memberById(demand(/^\d+$/.exec(id), 'no such photo', 404)[0]);
  demand(person?.hasPhoto, 'no such photo', 404);
  return answer(photoOf(person), 'image/png');
};

// Photos are served to anybody, without a session.
portal.get(`${photoFolder}/{file}`, ({ parameters }) => imageAnswer(parameters.file.replace(/\.png$/, '')));
portal.get(`${root}/Navigation/Dossier/Photo.aspx`, ({ query }) => imageAnswer(query.get('id') ?? ''));
