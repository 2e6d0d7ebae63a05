// The page that describes a course unit. It is public: it needs no session.
import { demand, demandFields } from '../web/answers.js';
import { html } from '../web/html.js';
import { courseUnits } from '../world/course-units.js';
import { portalPage } from './layout.js';
import { portal } from './site.js';

const field = (label, value) =>
  html`<div class="champ"><span class="libelle">${label}</span><div class="valeur_champ">${value}</div></div>\n`;

const personLink = ({ id, name }) => html`<a href="#" onclick="showUsrDossier(${id}); return false;">${name}</a><br>`;

function sheet({ fullCode, title, domain, ects, teachers }) {
  return html`<h1 class="code"> ${fullCode} </h1>
<h2><span>${title}</span></h2>
${field('Crédits (ECTS)', String(ects).replace('.', ','))}
${field('UE proposée', 'Semestre 7')}
${field('Responsable(s)', personLink(teachers[0]))}
${field('Équipe pédagogique', teachers.map(personLink))}
${field('Mots clés', `${domain.name}, ${title}`)}
${field("Contenus de l'UE", html`<p>Notions de base<BR>Études de <b>cas</b><br />Travail personnel</p>`)}
${field('Prérequis', 'Première année')}
${field("Enjeux pour l'ingénieur", 'Choisir une méthode et la justifier')}
${field("Résultats d'apprentissage", 'Savoir poser un problème')}
${field("Modalités d'évaluation", 'Examen écrit')}
${field("Situations d'évaluation", 'Seul, sans document')}
<h3>Description en anglais</h3>
${field('Title', `${domain.prefix} course`)}
${field('Keywords', 'Engineering')}
${field('Content', 'Basics and case studies')}
${field('Prerequisites', 'First year')}
${field('Challenge', 'Choosing a method')}
${field('Learning outcomes', 'Stating a problem')}`;
}

portal.get('/OpDotNet/Eplug/FPC/Offre/Utilisateur/eltFicheDyn.aspx', ({ query }) => {
  demandFields(query, { forceIEEdgeMode: 'true', intIDalias: '0', strMode: 'Fiche' });
  const unit = courseUnits.find(({ elementId }) => elementId === query.get('intIdElement'));
  return portalPage('Fiche', sheet(demand(unit, 'unknown element', 404)));
});
