import { errorText, jsonOrEmpty, leaveForSignIn, sendJson, sleep } from '../lib/api.js';
import { byId, element, fill } from '../lib/dom.js';
import { dayDigits } from '../lib/format.js';

const POLL_EVERY_MS = 1500;
const MAX_POLLS = 20;
const RELOAD_AFTER_REFRESH_MS = 1200;

const SOURCE_LABELS = {
  ParcoursTab: 'onglet Parcours',
  DossierScolarite: 'dossier scolarité',
  EmargementHeader: 'en-tête d’émargement',
  MoodleGroups: 'groupes Moodle',
  CampusVotes: 'vote de salles',
};

const portraitImage = byId('profil-portrait');
const initialsCircle = byId('profil-initials');
const nameLine = byId('profil-name');
const metaLine = byId('profil-meta');
const root = byId('profil-root');

let polls = 0;

function sourceLabel(source) {
  if (!source) return 'source inconnue';
  return SOURCE_LABELS[source] ?? String(source);
}

/** dd/mm/yyyy in the reader's own zone, or nothing for a text that is no date. */
function readingDate(text) {
  const date = new Date(text ?? '');
  return Number.isNaN(date.getTime()) ? '' : dayDigits(date, '/').split('/').reverse().join('/');
}

function showStatus(text) {
  fill(root, element('p.profil-status.loading-small', { role: 'status' }, text));
}

function showIdentity(profile) {
  const first = (profile.first_name ?? '').trim();
  const last = (profile.last_name ?? '').trim();
  if (first || last) {
    nameLine.className = 'profil-name';
    fill(nameLine, first, first && last ? ' ' : '', last && element('span.surname', last));
    initialsCircle.textContent = `${first.charAt(0)}${last.charAt(0)}`.toUpperCase();
  } else {
    nameLine.className = 'profil-name unknown';
    nameLine.textContent = 'nom non lu';
    initialsCircle.textContent = '?';
  }
  const readings = [profile.formation, profile.year].map((field) => field?.reading?.value).filter(Boolean);
  fill(
    metaLine,
    readings.flatMap((value, index) => (index ? [element('span.sep', '•'), value] : [value])),
  );
}

function sourceLine(reading) {
  const date = readingDate(reading.read_at);
  return element(
    'div.field-src',
    'Lu sur ',
    element('span.src-name', sourceLabel(reading.source)),
    date && ` le ${date}`,
  );
}

function conflictBlock(conflict) {
  return element(
    'div.field-conflict',
    element('strong', 'Désaccord\u00a0:'),
    ` le ${sourceLabel(conflict.source)} indique «\u00a0${conflict.value ?? ''}\u00a0». À vérifier auprès de la scolarité.`,
  );
}

function fieldCard(label, field) {
  const reading = field?.reading;
  const tried = field?.sources_tried ?? [];
  const missing = tried.length ? `Rien dans\u00a0: ${tried.map(sourceLabel).join(', ')}.` : 'Pas encore cherché.';
  return element(
    reading ? 'div.field-card' : 'div.field-card.empty',
    element('div.field-label', label),
    reading ? element('div.field-value', reading.value) : element('div.field-value.none', 'non renseigné'),
    reading ? sourceLine(reading) : element('div.field-src', missing),
    field?.conflict && conflictBlock(field.conflict),
  );
}

function section(heading, ...content) {
  return element('section.profil-section', element('h2', heading), ...content);
}

function history(profile) {
  const current = profile.year?.reading?.value;
  const items = profile.inscriptions.map((inscription) => {
    const now = `${inscription.year} - ${inscription.level}` === current;
    return element(
      now ? 'li.now' : 'li',
      `${inscription.year} — ${inscription.level}`,
      element('span.hist-dates', `${inscription.start} → ${inscription.end}`),
    );
  });
  // Only the first enrolment that matches is the current one.
  for (const item of items.filter((entry) => entry.classList.contains('now')).slice(1)) item.classList.remove('now');
  return section('Parcours année par année', element('ul.hist', items));
}

function render(profile) {
  showIdentity(profile);
  fill(
    root,
    section(
      'Formation',
      fieldCard('Formation', profile.formation),
      fieldCard('Année en cours', profile.year),
      fieldCard('Cursus primo inscription', profile.cursus),
    ),
    section(
      'Scolarité',
      fieldCard('Campus courant', profile.campus),
      fieldCard('Date d’entrée', profile.entry_date),
      fieldCard('Date prévisionnelle de sortie', profile.exit_date),
    ),
    section(
      'Option',
      fieldCard('LV2', profile.lv2),
      fieldCard('Affectation TAF A2', profile.taf_a2),
      fieldCard('Affectation TAF A3', profile.taf_a3),
      element('p.profil-note', 'L’UE du créneau D vient de ta feuille d’émargement.'),
    ),
    profile.inscriptions?.length > 0 && history(profile),
  );
}

function unavailable() {
  showStatus('Impossible de lire le profil pour le moment.');
  nameLine.className = 'profil-name unknown';
  nameLine.textContent = 'profil indisponible';
}

async function load() {
  let answer;
  try {
    answer = await fetch('/api/profile');
  } catch {
    return unavailable();
  }
  if (answer.status === 401) return leaveForSignIn();
  if (answer.status === 202) {
    polls += 1;
    if (polls > MAX_POLLS) return showStatus('La lecture prend plus de temps que prévu. Réessaie dans un instant.');
    await sleep(POLL_EVERY_MS);
    return load();
  }
  if (!answer.ok) return unavailable();
  const profile = await answer.json().catch(() => null);
  return profile ? render(profile) : unavailable();
}

async function refresh() {
  showStatus('Relecture en cours…');
  polls = 0;
  await sendJson('POST', '/api/profile/refresh').catch(() => {});
  kovaTrack('profil-refresh');
  await sleep(RELOAD_AFTER_REFRESH_MS);
  load();
}

// The agenda link

const feedState = byId('feed-state');
const feedUrl = byId('feed-url');
const feedSave = byId('feed-save');
const feedClear = byId('feed-clear');
const feedSay = byId('feed-say');

function say(text, tone = '') {
  feedSay.className = tone ? `feed-say ${tone}` : 'feed-say';
  feedSay.textContent = text;
  feedSay.hidden = !text;
}

function showFeed(configured, address = '') {
  feedState.textContent = configured ? 'Tes horaires viennent de l’agenda de l’école.' : 'Aucun lien enregistré.';
  feedUrl.value = address;
  feedClear.hidden = !configured;
}

async function busy(work) {
  feedSave.disabled = true;
  feedClear.disabled = true;
  try {
    await work();
  } finally {
    feedSave.disabled = false;
    feedClear.disabled = false;
  }
}

async function loadFeed() {
  try {
    const answer = await fetch('/api/ical/feed');
    if (!answer.ok) throw new Error(String(answer.status));
    const { configured, url } = await answer.json();
    showFeed(configured === true, url ?? '');
  } catch {
    feedState.textContent = 'Lien indisponible pour le moment.';
  }
}

function savedMessage(events) {
  const count = Number(events) || 0;
  const plural = count > 1;
  return `Lien enregistré : ${count} créneau${plural ? 'x' : ''} lu${plural ? 's' : ''}.`;
}

async function saveFeed() {
  const address = feedUrl.value.trim();
  if (!address) return say('Colle d’abord le lien.', 'bad');
  say('Vérification du lien…');
  await busy(async () => {
    try {
      const answer = await sendJson('POST', '/api/ical/feed', { url: address });
      const body = await jsonOrEmpty(answer);
      if (!answer.ok || body.ok !== true) return say(body.error || 'Enregistrement impossible.', 'bad');
      say(savedMessage(body.events), 'good');
      showFeed(true, address);
      kovaTrack('profil-setting', { setting: 'agenda', action: 'save' });
    } catch {
      say('Enregistrement impossible.', 'bad');
    }
  });
}

async function forgetFeed() {
  await busy(async () => {
    try {
      const answer = await sendJson('POST', '/api/ical/feed/forget', {});
      const body = await jsonOrEmpty(answer);
      if (!answer.ok || body.ok === false) return say(body.error || errorText(null), 'bad');
      say('Lien oublié.');
      showFeed(false);
      kovaTrack('profil-setting', { setting: 'agenda', action: 'clear' });
    } catch (error) {
      say(errorText(error), 'bad');
    }
  });
}

function showInitials() {
  portraitImage.hidden = true;
  initialsCircle.hidden = false;
}

// The portrait may have failed before this script ran, since modules run late.
portraitImage.addEventListener('error', showInitials);
if (portraitImage.complete && portraitImage.naturalWidth === 0) showInitials();
byId('btn-refresh').addEventListener('click', refresh);
feedSave.addEventListener('click', saveFeed);
feedClear.addEventListener('click', forgetFeed);

load();
loadFeed();
