import { errorText, getJsonOrSignIn, jsonOrEmpty, sendJson } from '../lib/api.js';
import { Dialog } from '../lib/dialog.js';
import { byId, element, fill, showText } from '../lib/dom.js';
import { counted } from '../lib/format.js';

const NO_CODE = '--aucun-code--';
const WRITE = '--ecrire--';
const TYPED = '~';
const CODE_SHAPE = /^[A-Za-z0-9_-]{1,32}$/;
const POLL_MS = 10_000;
const MAX_POLLS = 30;

const REASONS = {
  not_pdf: 'format non lu (PDF seulement)',
  download: 'téléchargement échoué',
  no_text: 'aucun texte extrait',
  header: 'en-tête non interprété',
};

const track = (name, data) => window.kovaTrack?.(name, data);
const slotsText = (count) => counted(count, 'créneau', 'x');

let polls = 0;
let sheetUnits = [];
const pairDialog = new Dialog(byId('em-pair'), closeWritingBoxes);

function statusLine(kind, title, ...parts) {
  return element(
    `div.em-status.${kind}`,
    element('span.em-status-title', title),
    ' ',
    parts.filter(Boolean).join(' · '),
  );
}

function sheetLine(sheet, composed) {
  const composedReady = composed?.status === 'ready';
  if (sheet.status === 'ready') {
    const unlabelled = sheet.unlabelled.length ? `intitulé manquant pour ${sheet.unlabelled.join(', ')}` : '';
    const shared = sheet.ue_shared ? "liste d'UE reprise d'une fiche de ton TAF" : '';
    return statusLine('ok', 'Fiche', sheet.campus, sheet.header.taf, shared, unlabelled);
  }
  if (sheet.status === 'unreadable') {
    const reason = REASONS[sheet.reason] ?? 'illisible';
    return statusLine('warn', 'Fiche illisible', reason + (composedReady ? '' : ', en-tête à écrire à la main'));
  }
  const searched = `cherchée au nom de ${sheet.searched_name || '—'}`;
  return statusLine('warn', 'Aucune fiche sur Moodle', searched + (composedReady ? '' : ', en-tête non pré-rempli'));
}

function composedLine(composed) {
  if (composed.status === 'ready') {
    const units = composed.ue_empty
      ? "liste d'UE à écrire à la main"
      : composed.ue_shared
        ? "liste d'UE reprise d'une fiche de ton TAF"
        : "liste d'UE";
    const origin = "repris de ton dossier VELD, ce n'est pas la fiche de la scolarité :";
    return statusLine(
      'made',
      'En-tête reconstitué par KOVA',
      origin,
      composed.campus,
      composed.taf,
      composed.formation,
      units,
    );
  }
  if (composed.status === 'refused') {
    const missing = `ton dossier VELD ne dit pas ${composed.missing.join(', ')}, à écrire à la main`;
    return statusLine('warn', 'En-tête impossible à reconstituer', missing);
  }
  return statusLine('warn', 'Dossier VELD pas encore lu', 'lecture lancée, recharge dans une minute');
}

function showStatus(answer) {
  const lines = [];
  if (answer.scanning) lines.push(statusLine('warn', 'Lecture du planning', 'la page se remplit toute seule'));
  if (answer.undated) {
    lines.push(statusLine('warn', `${slotsText(answer.undated)} sans date`, 'en fin de feuille, date à compléter'));
  }
  if (answer.sheet) lines.push(sheetLine(answer.sheet, answer.composed));
  if (answer.composed) lines.push(composedLine(answer.composed));
  fill(byId('em-status'), lines);
}

function weekCard(week) {
  const total = week.total.replace(':', ' h ');
  const link = (format, label) =>
    element('a.em-dl', { href: `/api/emargement/${encodeURIComponent(week.key)}.${format}` }, label);
  return element(
    'div.em-week.card',
    element('span.em-no', `S${week.week}`),
    element('span.em-dates', `${week.monday} → ${week.friday}`),
    element(
      'span.em-meta',
      `${slotsText(week.slots)} · ${total}`,
      week.partial && element('span.em-flag', 'total incomplet'),
    ),
    element('span.em-formats', link('pdf', 'PDF'), link('xlsx', 'Excel')),
  );
}

function showWeeks(answer) {
  if (!answer.weeks.length) {
    const text = answer.scanning ? 'Lecture de ton planning en cours…' : 'Aucune semaine de cours dans ton planning.';
    fill(byId('em-weeks'), element('p.em-empty', text));
    return;
  }
  fill(byId('em-weeks'), answer.weeks.map(weekCard));
}

// Pairing

function votersText(count) {
  return count === 1 ? '1 camarade' : `${count} camarades`;
}

function sharedOptionText(gap) {
  if (!gap.shared) return '— aucun —';
  const giver = gap.shared_typed ? 'équipe KOVA' : votersText(gap.voters);
  return `${giver} : ${gap.shared}${gap.shared_typed ? ' (écrit à la main)' : ''}`;
}

function gapOptions(gap) {
  const options = [element('option', { value: '' }, sharedOptionText(gap))];
  if (gap.shared || (gap.mine && !gap.code)) options.push(element('option', { value: NO_CODE }, '— laisser vide —'));
  if (gap.mine && gap.typed)
    options.push(element('option', { value: TYPED + gap.code }, `${gap.code} (écrit à la main)`));
  for (const { code, label } of sheetUnits) {
    if (code.trim()) options.push(element('option', { value: code }, label ? `${code} — ${label}` : code));
  }
  options.push(element('option', { value: WRITE }, '— écrire un code —'));
  return options;
}

function selectedValue(gap) {
  if (!gap.mine) return '';
  if (gap.typed) return TYPED + gap.code;
  return gap.code || NO_CODE;
}

function provenance(gap) {
  let aside = '';
  if (gap.shared && gap.shared !== gap.code) {
    aside = gap.shared_typed
      ? ` L'équipe KOVA propose ${gap.shared}, écrit à la main.`
      : ` ${votersText(gap.voters)} propose${gap.voters > 1 ? 'nt' : ''} ${gap.shared}.`;
  }
  if (gap.mine && gap.typed) return `Ton code, écrit à la main.${aside}`;
  if (gap.mine && gap.code) {
    const shared = gap.shared === gap.code && gap.voters > 1 ? ` Partagé par ${gap.voters} personnes.` : '';
    return `Ton choix, pris sur ta fiche.${shared}${aside}`;
  }
  if (gap.mine) return `Laissé vide par toi.${aside}`;
  if (gap.shared_typed && gap.code) {
    return "Écrit à la main par l'équipe KOVA. Ce code n'est pas sur ta fiche : vérifie-le avant de signer.";
  }
  if (gap.code) return `Répondu par ${votersText(gap.voters)} depuis leur fiche.`;
  return '';
}

function gapRow(gap) {
  const select = element(
    'select.em-gap-pick',
    { id: `em-gap-${gap.key.replace(/[^a-z0-9]+/g, '-')}`, 'aria-label': gap.title },
    gapOptions(gap),
  );
  select.value = selectedValue(gap);
  const input = element('input.em-gap-code', { type: 'text', maxLength: 32, 'aria-label': "Code de l'UE" });
  const ok = element('button.em-gap-ok.btn', { type: 'button' }, 'Valider');
  const box = element('div.em-gap-write', { hidden: true }, element('label', "Code de l'UE"), input, ok);
  const said = element('div.em-gap-said', provenance(gap));
  const row = element(
    'div.em-gap',
    element('span.em-gap-name', gap.title),
    element('span.em-gap-count', slotsText(gap.slots)),
    select,
    box,
    said,
  );
  let standing = select.value;

  const writeCode = () => {
    const code = input.value.trim();
    if (!CODE_SHAPE.test(code)) {
      showText(said, 'Un code UE : lettres, chiffres, tiret ou souligné, 32 caractères au plus.');
      return;
    }
    save(gap, { title: gap.title, code, typed: true }, said, () => {
      select.value = standing;
    });
  };
  select.addEventListener('change', () => {
    if (select.value === WRITE) {
      box.hidden = false;
      input.value = gap.mine && gap.typed ? gap.code : '';
      input.focus();
      input.select();
      return;
    }
    box.hidden = true;
    const value = select.value;
    if (value.startsWith(TYPED)) {
      save(gap, { title: gap.title, code: value.slice(TYPED.length), typed: true }, said);
    } else {
      save(gap, { title: gap.title, code: value === NO_CODE ? '' : value, blank: value === NO_CODE }, said);
    }
    standing = value;
  });
  ok.addEventListener('click', writeCode);
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') writeCode();
    if (event.key === 'Escape') {
      event.preventDefault();
      box.hidden = true;
      select.value = standing;
    }
  });
  return row;
}

function answerKind(body) {
  if (body.typed) return 'saisi';
  if (body.blank) return 'vide';
  return body.code ? 'code' : 'taf';
}

async function save(gap, body, said, onFailure = () => {}) {
  showText(said, 'Enregistrement…');
  said.classList.remove('em-flag');
  const answer = await sendJson('POST', '/api/emargement/ue-pairing', body).catch((error) => error);
  if (!(answer instanceof Response) || !answer.ok) {
    const text = answer instanceof Response ? (await answer.text()) || `HTTP ${answer.status}` : errorText(answer);
    showText(said, text);
    said.classList.add('em-flag');
    onFailure();
    return;
  }
  const { ue_gaps: gaps = [] } = await jsonOrEmpty(answer);
  showGaps(gaps);
  track('emargement-pairing-save', { answer: answerKind(body) });
  const moved = gaps.find(({ key }) => key === gap.key);
  if (moved?.answered) byId('em-pair-done').open = true;
  document.getElementById(`em-gap-${gap.key.replace(/[^a-z0-9]+/g, '-')}`)?.focus();
}

function closeWritingBoxes() {
  for (const box of document.querySelectorAll('.em-gap-write')) box.hidden = true;
}

function showGaps(gaps) {
  const open = gaps.filter(({ answered }) => !answered);
  const answered = gaps.filter(({ answered: done }) => done);
  fill(byId('em-pair-open'), open.map(gapRow));
  fill(byId('em-pair-answered'), answered.map(gapRow));
  byId('em-pair-done').hidden = !answered.length;
  byId('em-pair-done-sum').textContent =
    `${counted(answered.length, 'intitulé')} déjà apparié${answered.length > 1 ? 's' : ''}`;
  showOpener(gaps, open);
}

function showOpener(gaps, open) {
  if (!gaps.length || !sheetUnits.length) {
    fill(byId('em-gaps'));
    return;
  }
  const slots = open.reduce((sum, gap) => sum + gap.slots, 0);
  const lines = open.length
    ? [`${counted(open.length, 'intitulé')} sans code UE`, `${slotsText(slots)} partiront avec une colonne vide`]
    : ['Codes UE', 'tous les intitulés sont appariés'];
  const opener = element(
    `button.em-gaps-open.btn${open.length ? '' : '.done'}`,
    { type: 'button' },
    element('strong', lines[0]),
    element('span', lines[1]),
  );
  opener.addEventListener('click', () => {
    pairDialog.open();
    track('emargement-pairing-open', { gaps: open.length });
  });
  fill(byId('em-gaps'), opener);
}

async function load() {
  let answer;
  try {
    answer = await getJsonOrSignIn('/api/emargement/weeks');
  } catch (error) {
    showText(byId('em-error'), `Impossible de charger les semaines : ${errorText(error)}`);
    byId('em-loading').hidden = true;
    return;
  }
  byId('em-loading').hidden = true;
  showStatus(answer);
  if (answer.composed?.status === 'no_profile') fetch('/api/profile').catch(() => {});
  sheetUnits = answer.sheet?.status === 'ready' ? answer.sheet.ue : [];
  showGaps(answer.ue_gaps ?? []);
  showWeeks(answer);
  // The signing script, on the pages that have it, adds its controls to the cards.
  document.dispatchEvent(new CustomEvent('em-weeks-shown', { detail: answer }));
  poll(answer);
}

function poll(answer) {
  if (!answer.scanning) return;
  if (polls++ < MAX_POLLS) {
    setTimeout(load, POLL_MS);
    return;
  }
  if (byId('em-weeks').querySelector('.em-empty')) {
    const text = 'La lecture de ton planning prend plus longtemps que prévu. Recharge la page pour reprendre.';
    fill(byId('em-weeks'), element('p.em-empty', text));
  }
}

document.addEventListener('click', ({ target }) => {
  if (target.closest('.em-dl'))
    track('emargement-export', { format: target.href.endsWith('.pdf') ? 'pdf' : 'xlsx', signed: false });
});

load();
