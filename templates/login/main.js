import { HttpError, successOf, withQuery } from '../lib/api.js';
import { byId, element } from '../lib/dom.js';
import { streamedLines } from './event_stream.js';

const TOTAL_STEPS = 5;
// Long enough to see the bar fill.
const HAND_OFF_DELAY_MS = 300;

const form = byId('login-form');
const errorBox = element('div.error', { role: 'alert' });

function showForm() {
  byId('sso-area').style.display = 'none';
  byId('loading-state').style.display = 'none';
  form.style.display = 'block';
  byId(byId('username').value ? 'password' : 'username').focus();
}

function showProgress(step, label) {
  errorBox.remove();
  form.style.display = 'none';
  byId('loading-state').style.display = 'block';
  byId('progress-bar').style.width = `${(step * 100) / TOTAL_STEPS}%`;
  byId('progress-label').textContent = label;
}

function fail(message, report) {
  kovaTrack('login-error', report);
  errorBox.textContent = message;
  form.before(errorBox);
  showForm();
}

function handOff(token, startedAt) {
  kovaTrack('login-done', { seconds: Math.round((Date.now() - startedAt) / 1000) });
  showProgress(TOTAL_STEPS, 'Prêt !');
  setTimeout(() => location.assign(withQuery('/auth/handoff', { t: token })), HAND_OFF_DELAY_MS);
}

/** The page holds the password no longer than it takes to send it. */
function sendCredentials() {
  const body = new URLSearchParams({ username: byId('username').value, password: byId('password').value });
  byId('password').value = '';
  const answer = fetch('/auth/login-stream', {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded', Accept: 'text/event-stream' },
    credentials: 'same-origin',
    body,
  });
  body.delete('password');
  return answer;
}

async function followProgress(stream, startedAt) {
  let lastStepAt = startedAt;
  for await (const line of streamedLines(stream)) {
    const [, kind, text] = /^([^:]+):(.*)$/s.exec(line) ?? [];
    if (kind === 'error') return fail(text, { reason: text });
    if (kind === 'done') return handOff(text, startedAt);
    if (!kind) continue;
    const step = Number.parseInt(kind, 10);
    kovaTrack('login-step', { step, label: text, ms: Date.now() - lastStepAt });
    lastStepAt = Date.now();
    showProgress(step, text);
  }
  throw new Error('The stream ended without an outcome');
}

async function signIn(event) {
  event.preventDefault();
  const startedAt = Date.now();
  kovaTrack('login-start');
  showProgress(0, 'Connexion...');
  try {
    await followProgress((await successOf(await sendCredentials())).body, startedAt);
  } catch (error) {
    const { text, status } = error;
    if (error instanceof HttpError) fail(text || `Erreur ${status}`, { reason: text || 'refus', status });
    else fail('Connexion interrompue.', { reason: 'interrupted' });
  }
}

byId('btn-sso').addEventListener('click', showForm);
form.addEventListener('submit', signIn);
