import { errorText, getJsonOrSignIn, withQuery } from '../lib/api.js';
import { byId, element, fill, showText } from '../lib/dom.js';
import { compareFrench } from '../lib/format.js';
import { watchOffline } from '../lib/offline.js';
import { initials, portrait } from '../lib/portrait.js';

const PAGE_SIZE = 50;
const POLL_EVERY_MS = 2000;
const MAX_POLLS = 90;
const MAX_TERM_LENGTH = 64;
const PEOPLE_PER_PORTAL_PAGE = 20;
const EMPTY_TEXT = 'Aucun résultat';

const DIRECTORIES = { 134: 'Étudiants', 133: 'Personnels' };

const input = byId('annuaire-search-input');
const select = byId('annuaire-dir-select');
const loader = byId('annuaire-loader');
const loaderBar = byId('annuaire-loader-bar');
const loaderMessage = loader.querySelector('.annuaire-loader-msg');
const notice = byId('annuaire-notice');
const section = byId('annuaire-all-section');
const title = byId('all-title');
const grid = byId('annuaire-all-grid');
const loadMore = byId('annuaire-load-more');
const loadAll = byId('annuaire-load-all');
const empty = byId('annuaire-empty');
const emptyMessage = empty.querySelector('.annuaire-empty-msg');

let entries = [];
let filtered = [];
let directoryLoaded = false;
let shown = 0;
let pollTimer = null;
let pollsLeft = 0;
let debounceTimer = null;
/** Counts the questions asked. An answer to any but the latest is for a directory or a term no longer on screen. */
let latestQuestion = 0;

const directory = () => select.value;
const directoryLabel = () => DIRECTORIES[directory()];

function searchWords() {
  return input.value.trim().toLowerCase().split(/\s+/).filter(Boolean);
}

function matches(entry, words) {
  const text = `${entry.name ?? ''} ${entry.email ?? ''}`.toLowerCase();
  return words.every((word) => text.includes(word));
}

function refilter() {
  const words = searchWords();
  filtered = entries.filter((entry) => matches(entry, words));
  filtered.sort((a, b) => compareFrench(a.name ?? '', b.name ?? ''));
}

/** The address only when it looks like one; its text is the part before the at sign. */
function emailOf(entry) {
  const address = (entry.email ?? '').trim();
  if (!/^[^\s"'<>@]+@[^\s"'<>@]+$/.test(address)) return null;
  const link = element('a', { href: `mailto:${address}` }, address.split('@')[0]);
  return element('div.annuaire-email', link);
}

function card(entry) {
  const name = entry.name ?? '';
  const id = /^\d+$/.test(entry.id_objet ?? '') ? entry.id_objet : '';
  const placeholder = element('div.annuaire-photo-placeholder.portrait', initials(name));
  return element(
    'div.annuaire-card',
    portrait(id, 'img.annuaire-photo.portrait', placeholder, name),
    element('div.annuaire-name', name),
    emailOf(entry),
    entry.group && element('div.annuaire-group-label', entry.group),
  );
}

function draw(target) {
  if (filtered.length === 0) {
    fill(grid);
    shown = 0;
    section.hidden = true;
    loadMore.hidden = true;
    empty.hidden = entries.length === 0;
    return;
  }
  const scroll = window.scrollY;
  empty.hidden = true;
  section.hidden = false;
  shown = Math.min(Math.max(target, PAGE_SIZE), filtered.length);
  fill(grid, filtered.slice(0, shown).map(card));
  const counts = `${shown} / ${filtered.length}`;
  title.textContent = searchWords().length ? `Résultats — ${counts}` : `${directoryLabel()} — ${counts}`;
  const remaining = filtered.length - shown;
  loadMore.hidden = remaining <= 0;
  loadMore.textContent = `Voir plus (${Math.min(PAGE_SIZE, remaining)} suivants)`;
  window.scrollTo({ top: scroll });
}

function showNotice(text) {
  showText(notice, text ?? '');
}

function stopPolling() {
  clearInterval(pollTimer);
  pollTimer = null;
}

function hideLoader() {
  loader.hidden = true;
  stopPolling();
}

function showProgress(total) {
  const expected = total ? total * PEOPLE_PER_PORTAL_PAGE : null;
  const percent = expected ? Math.min(95, (entries.length / expected) * 100) : 5;
  loaderBar.style.width = `${percent.toFixed(1)}%`;
  const about = expected ? ` sur environ ${expected}` : '';
  loaderMessage.textContent = `Chargement ${directoryLabel().toLowerCase()}… ${entries.length}${about}`;
  loader.hidden = false;
}

function absorb(answer, keep) {
  if (answer.mode === 'busy') {
    hideLoader();
    entries = [];
    refilter();
    draw(keep);
    showNotice(answer.notice || "Ton compte VELD est déjà en train de lire l'annuaire.");
    loadAll.hidden = true;
    if (!answer.complete) startPolling();
    return;
  }
  entries = answer.entries ?? [];
  directoryLoaded = answer.mode !== 'search';
  refilter();
  draw(keep);
  loadAll.hidden = directoryLoaded;
  if (answer.mode === 'search') {
    hideLoader();
    showNotice(answer.notice || 'Résultats de recherche.');
  } else if (answer.complete) {
    hideLoader();
    showNotice(answer.refreshing ? 'Annuaire à jour en cours de reconstruction en arrière-plan.' : '');
  } else {
    showNotice('');
    showProgress(answer.total_pages);
    startPolling();
  }
}

function fail(error) {
  hideLoader();
  showNotice('');
  if (entries.length > 0) return;
  emptyMessage.textContent = errorText(error);
  empty.hidden = false;
}

/** The answer to the latest question only; null for any other. */
async function ask(term) {
  const question = ++latestQuestion;
  const parameters = term ? { dir: directory(), q: term } : { dir: directory() };
  const answer = await getJsonOrSignIn(withQuery('/api/annuaire/search', parameters));
  return question === latestQuestion ? answer : null;
}

async function poll() {
  if (pollsLeft <= 0) {
    hideLoader();
    showNotice(
      "Le chargement de l'annuaire prend plus longtemps que prévu. Ce qui a été lu est affiché ci-dessous ; recharge la page pour reprendre.",
    );
    return;
  }
  pollsLeft -= 1;
  try {
    const answer = await ask('');
    if (answer && pollTimer) absorb(answer, shown);
  } catch (error) {
    fail(error);
  }
}

function startPolling() {
  if (pollTimer) return;
  pollsLeft = MAX_POLLS;
  pollTimer = setInterval(poll, POLL_EVERY_MS);
}

async function load(term) {
  stopPolling();
  showNotice('');
  loadAll.hidden = true;
  empty.hidden = true;
  emptyMessage.textContent = EMPTY_TEXT;
  loaderBar.style.width = '5%';
  loaderMessage.textContent = "Chargement de l'annuaire…";
  loader.hidden = false;
  try {
    const answer = await ask(term);
    if (answer) absorb(answer, PAGE_SIZE);
  } catch (error) {
    fail(error);
  }
}

function searchTyped() {
  const term = input.value.trim();
  if (directoryLoaded) {
    refilter();
    draw(PAGE_SIZE);
    kovaTrack('annuaire-search', { dir: directory(), results: filtered.length, local: true });
  } else if (term.length >= 2) {
    load(term);
    kovaTrack('annuaire-search', { dir: directory(), local: false });
  }
}

input.addEventListener('input', () => {
  clearTimeout(debounceTimer);
  debounceTimer = setTimeout(searchTyped, directoryLoaded ? 150 : 450);
});

loadMore.addEventListener('click', () => {
  draw(shown + PAGE_SIZE);
  kovaTrack('annuaire-more', { shown });
});

loadAll.addEventListener('click', () => {
  input.value = '';
  load('');
  kovaTrack('annuaire-load-all', { dir: directory() });
});

select.addEventListener('change', () => {
  input.value = '';
  directoryLoaded = false;
  entries = [];
  load('');
  kovaTrack('annuaire-dir', { dir: directory() });
});

grid.addEventListener('click', (event) => {
  if (event.target.closest('a[href^="mailto:"]')) kovaTrack('annuaire-mail', { dir: directory() });
});

function start() {
  const parameters = new URLSearchParams(window.location.search);
  if (parameters.get('dir') in DIRECTORIES) select.value = parameters.get('dir');
  const term = [...(parameters.get('q') ?? '')].slice(0, MAX_TERM_LENGTH).join('');
  input.value = term;
  watchOffline({ atLoad: false });
  load(term.trim());
}

start();
