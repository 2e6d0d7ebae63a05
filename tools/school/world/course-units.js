// A domain: { id, catalogueId, name, prefix }. A course unit: { code, fullCode, title, elementId, domain, ects,
// teachers, moodleId, agendaTitle }, the last being what the timetable calls its classes.
import { schoolYearOf, today } from './dates.js';
import { teachers } from './people.js';
import { seeded } from './random.js';

// biome-ignore format: one domain to an entry
const subjects = [
  [70, 426, 'INF', 'Informatique', `Algorithmique et structures de données; Bases de données; Génie logiciel;
    Systèmes d'exploitation; Compilation; Programmation fonctionnelle; Calcul réparti; Développement web`],
  [70, 427, 'MAT', 'Mathématiques', `Probabilités et statistiques; Analyse numérique; Optimisation; Algèbre linéaire;
    Théorie des graphes; Processus aléatoires; Équations différentielles; Logique`],
  [70, 428, 'RES', 'Réseaux', `Réseaux et protocoles; Sécurité des réseaux; Réseaux mobiles; Internet des objets;
    Virtualisation; Routage; Qualité de service; Cryptographie appliquée`],
  [70, 429, 'ELE', 'Électronique', `Électronique numérique; Systèmes embarqués; Capteurs; Hyperfréquences;
    Architecture des processeurs; Électronique de puissance; Antennes; Circuits intégrés`],
  [70, 430, 'SIG', 'Signal et image', `Traitement du signal; Vision par ordinateur; Communications numériques;
    Théorie de l'information; Acoustique; Imagerie médicale; Télédétection; Apprentissage automatique`],
  [70, 425, 'SHS', 'Sciences humaines', `Économie & gestion de l'entreprise; Droit du numérique; Éthique de l'ingénieur;
    Sociologie des organisations; Conduite de projet; Innovation; Histoire des sciences; Expression écrite`],
  [159, 495, 'ENE', 'Énergie', `Thermodynamique; Énergies marines; Réseaux électriques; Stockage de l'énergie;
    Mécanique des fluides; Transferts thermiques; Bilan carbone; Hydrogène`],
  [159, 496, 'PHY', 'Physique', `Physique quantique; Optique; Électromagnétisme; Physique des matériaux;
    Physique statistique; Photonique; Radioprotection; Ondes et vibrations`],
  [159, 499, 'AUT', 'Automatique', `Asservissements; Robotique; Commande optimale; Systèmes temps réel;
    Logistique; Ordonnancement; Sûreté de fonctionnement; Véhicules autonomes`],
  [159, 500, 'LANG', 'Langues', `Anglais S7; Espagnol; Allemand; Italien;
    Japonais; Chinois; Français langue étrangère; Communication interculturelle`],
];

// The timetable does not always spell a code out: it may add a blank and a part number, give only an acronym and a
// semester, or name nothing but the subject.
const irregularAgendaTitles = {
  MAT110: 'MAT 112 Probabilités et statistiques',
  LANG110: 'LANG Anglais S7',
  SIG110: 'Traitement du signal',
};

const random = seeded('course units');
const year = schoolYearOf(today());

function courseUnit(domain, title, index) {
  const code = `${domain.prefix}${110 + index * 10}`;
  return {
    code,
    fullCode: `ING-${code}-${year}`,
    title,
    elementId: String(domain.id * 100 + index),
    domain,
    ects: random.pick([2, 2.5, 3, 4, 4.5, 5, 6]),
    teachers: random.shuffled(teachers).slice(0, 3),
    moodleId: domain.id * 10 + index,
    agendaTitle: irregularAgendaTitles[code] ?? `${code} ${title}`,
  };
}

export const domains = subjects.map(([catalogueId, id, prefix, name]) => ({ id, catalogueId, name, prefix }));

export const courseUnits = domains.flatMap((domain, position) => {
  const titles = subjects[position].at(-1).split(/;\s+/);
  return titles.map((title, index) => courseUnit(domain, title, index));
});

export const unitByCode = (code) => courseUnits.find((unit) => unit.code === code);
