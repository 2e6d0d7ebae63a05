// The course catalogue: catalogues lead to domains, and a domain or a search to its course units.
import { demand, demandFields } from '../web/answers.js';
import { html } from '../web/html.js';
import { courseUnits, domains } from '../world/course-units.js';
import { nestedTables, portalPage } from './layout.js';
import { signedInSession } from './sessions.js';
import { portal } from './site.js';

const root = '/OpDotNet/Eplug/FPC/Offre';
const catalogueIds = [70, 281, 159, 275, 249, 105];

// This catalogue draws its menu with a script, so its page links to none of its domains.
const scriptedCatalogueId = 159;

// The catalogue lists one-off events among its course units.
const openDay = { elementId: '99001', fullCode: 'EVE-JPO', title: 'Journée portes ouvertes' };

const lostPage = () => portalPage('Erreur', html`<font color=red>Session perdue</font>`);

/** Guards a page of the catalogue application, which has to be opened first. `handler` also gets the catalogue's id. */
const inCatalogue = (handler) => (request) => {
  const session = signedInSession(request);
  if (!session) return lostPage();
  demand(session.state.catalogueOpen, 'the catalogue application is not open', 403);
  const id = Number(request.query.get('intIdCatalogue'));
  demand(catalogueIds.includes(id), 'unknown catalogue', 404);
  return handler(request, id);
};

function domainLink({ id, catalogueId, name }) {
  const address = `../PaveCatalogue/resultSearch.aspx?intIdCatalogue=${catalogueId}&intIdDomaine=${id}`;
  return html`<tr><td><a href="${address}"><img src="/images/dossier.gif"></a><td><a href="${address}">${name}</a>\n`;
}

// The script sits on the link in some rows, and on the whole row in others.
function unitRow({ elementId, fullCode, title }, index) {
  const label = html`UE : ${fullCode} - ${title}`;
  const row =
    index % 2
      ? html`<TR onclick="AfficheElement('${elementId}')"><TD>${index + 1}.<TD><A href="#"> <B>${label}</B></A>`
      : html`<tr><td>${index + 1}.<td><a href="javascript:AfficheElement('${elementId}')"> <span>${label}</span></a>`;
  return nestedTables(html`<table class="ResultatRecherche" width="100%">${row}</table>`);
}

function unitsAskedFor(query, catalogueId) {
  const units = courseUnits.filter(({ domain }) => domain.catalogueId === catalogueId);
  const search = query.get('strRecherche')?.toUpperCase();
  if (search !== undefined) return units.filter(({ fullCode }) => fullCode.includes(search));

  const ofDomain = units.filter(({ domain }) => String(domain.id) === query.get('intIdDomaine'));
  demand(ofDomain.length > 0, 'unknown domain', 404);
  return [...ofDomain, openDay];
}

portal.get(`${root}/Portail/PaveCatalogue.aspx`, (request) => {
  const session = signedInSession(request);
  if (!session) return lostPage();
  demandFields(request.query, { IdApplication: '141', TypeAcces: 'ofl', IdLien: '244', groupe: '31' });
  session.state.catalogueOpen = true;
  return portalPage('Catalogue', html`<h1>Offre de formation</h1>`);
});

portal.get(
  `${root}/Portail/catalogues.aspx`,
  inCatalogue((_, id) => {
    const linked = domains.filter(({ catalogueId }) => catalogueId === id && id !== scriptedCatalogueId);
    return portalPage('Catalogue', html`<table id="domaines">${linked.map(domainLink)}</table>`);
  }),
);

portal.get(
  `${root}/PaveCatalogue/resultSearch.aspx`,
  inCatalogue(({ query }, id) => portalPage('Résultats', unitsAskedFor(query, id).map(unitRow))),
);
