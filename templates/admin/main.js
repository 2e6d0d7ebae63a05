import { getJsonOrSignIn, sendJson } from '../lib/api.js';
import { byId, element, fill } from '../lib/dom.js';

const DEFAULT_COLOR = '#7c5cff';

const form = byId('asso-form');
const message = byId('asso-form-msg');
const list = byId('assos-list');

function say(text, kind) {
  message.textContent = text;
  message.className = kind ? `form-msg ${kind}` : 'form-msg';
}

function resetForm() {
  form.reset();
  form.elements.slug.readOnly = false;
  form.elements.color.value = DEFAULT_COLOR;
  form.elements.active.checked = true;
}

function edit(asso) {
  const fields = form.elements;
  fields.slug.value = asso.slug;
  fields.slug.readOnly = true;
  fields.name.value = asso.name;
  fields.color.value = asso.color;
  fields.active.checked = asso.active;
  fields.ical_url.value = asso.ical_url;
  say('');
  window.scrollTo({ top: 0, behavior: 'smooth' });
}

async function remove(asso) {
  if (!window.confirm(`Supprimer l'asso « ${asso.slug} » ?`)) return;
  const answer = await sendJson('DELETE', `/api/admin/assos/${encodeURIComponent(asso.slug)}`).catch(() => null);
  if (answer?.ok) loadList();
  else window.alert('Erreur suppression');
}

function row(asso) {
  const dot = element('span.asso-dot', { 'aria-hidden': 'true', style: { background: asso.color } });
  const state = element(`span.asso-state.${asso.active ? 'on' : 'off'}`, asso.active ? 'active' : 'inactive');
  const editButton = element('button.btn-small.btn-edit', { type: 'button' }, 'Éditer');
  const deleteButton = element('button.btn-small.btn-danger.btn-del', { type: 'button' }, 'Suppr.');
  editButton.addEventListener('click', () => edit(asso));
  deleteButton.addEventListener('click', () => remove(asso));
  return element(
    'div.asso-row',
    { title: asso.ical_url },
    element('div.asso-title', dot, element('span.asso-name', asso.name), element('span.asso-slug', asso.slug)),
    element('span.asso-url', asso.ical_url),
    element('div.asso-actions', state, editButton, deleteButton),
  );
}

async function loadList() {
  try {
    const assos = await getJsonOrSignIn('/api/assos');
    if (assos.length === 0) fill(list, element('span.loading-small', 'Aucune asso enregistrée.'));
    else fill(list, assos.map(row));
  } catch {
    fill(list, element('span.error-msg', 'Impossible de charger les assos.'));
  }
}

async function save(event) {
  event.preventDefault();
  say('');
  const fields = form.elements;
  const body = {
    slug: fields.slug.value.trim().toLowerCase(),
    name: fields.name.value.trim(),
    color: fields.color.value,
    ical_url: fields.ical_url.value.trim(),
    active: fields.active.checked,
  };
  let answer;
  try {
    answer = await sendJson('POST', '/api/admin/assos', body);
  } catch {
    say('Erreur réseau.', 'err');
    return;
  }
  if (answer.status === 403) say('Pas admin.', 'err');
  else if (!answer.ok) say((await answer.text().catch(() => '')) || 'Erreur.', 'err');
  else {
    say('Enregistré.', 'ok');
    resetForm();
    loadList();
  }
}

form.addEventListener('submit', save);
loadList();
