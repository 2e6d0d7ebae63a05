import { byId } from '../lib/dom.js';

const LOADER_MESSAGES = [
  'Négociation du débit avec Brevin...',
  'Le planning transite par pigeon voyageur (RFC 1149)...',
  'Réveil du serveur ASP.NET qui dormait...',
  'Attente de la fenêtre TCP de VELD...',
  'Résolution DNS... VELD est encore en 56k.',
  "Défragmentation de l'emploi du temps...",
  "Contournement du proxy de l'administration...",
  'Handshake TLS avec un serveur de 2003...',
  "VELD charge... prends un café, c'est plus court.",
  'Interrogation de la base Oracle poussiéreuse...',
  'Le SAML rebondit entre quatre IdP, patience...',
  "Calcul de l'itinéraire vers le Grand Amphi...",
  'Bufferisation des TD de 8h...',
  "Recherche d'une salle libre (mission impossible)...",
  "Envoi d'un ICMP à la ZUZO... pas de réponse.",
  'Le planning fait un détour par Valmor puis Kerlo...',
  "Décodage de l'authentification eduroam...",
  "Synchronisation avec le fuseau horaire d'Brevin...",
  "Traversée du NAT de l'administration...",
  'Recompilation du noyau pour afficher un mardi...',
  "Chargement... c'est VELD, pas Netflix.",
  'Vérification du certificat X.509 de 2019...',
];
const MESSAGE_EVERY_MS = 3800;
// The bar has to be drawn empty first, or it would jump instead of sliding.
const BAR_START_MS = 50;
const FAREWELL_MS = 400;

const loader = byId('planning-loader');
const loaderBar = byId('planning-loader-bar');
const loaderMessage = byId('planning-loader-msg');

let rotation = null;
let nextLoaderStep = null;

function stopLoaderTimers() {
  clearInterval(rotation);
  clearTimeout(nextLoaderStep);
  rotation = null;
}

function setLoaderBar(percent) {
  loaderBar.style.width = `${percent}%`;
}

export function showLoader() {
  stopLoaderTimers();
  byId('week-label').classList.add('loading');
  loader.hidden = false;
  setLoaderBar(0);
  nextLoaderStep = setTimeout(setLoaderBar, BAR_START_MS, 70);

  let index = Math.floor(Math.random() * LOADER_MESSAGES.length);
  const showNextMessage = () => {
    loaderMessage.textContent = LOADER_MESSAGES[index++ % LOADER_MESSAGES.length];
  };
  showNextMessage();
  rotation = setInterval(showNextMessage, MESSAGE_EVERY_MS);
}

export function hideLoader() {
  if (rotation === null) return;
  stopLoaderTimers();
  byId('week-label').classList.remove('loading');
  setLoaderBar(100);
  loaderMessage.textContent = 'Prêt !';
  nextLoaderStep = setTimeout(() => {
    loader.hidden = true;
    setLoaderBar(0);
  }, FAREWELL_MS);
}
