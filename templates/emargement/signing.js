// Signed sheets: only the pages of students who may sign carry this script. It follows each load of the weeks.
import { errorText, getJson } from '../lib/api.js';
import { byId, element, fill } from '../lib/dom.js';

const SIGNATURE_PAGE = '/signature';

const trackSigning = (name, data) => window.kovaTrack?.(name, data);

function signingLine(kind, title, ...parts) {
  return element(`div.em-status.${kind}`, element('span.em-status-title', title), ' ', ...parts);
}

function readyLine(signature) {
  const traces = signature.count > 1 ? `${signature.count} gestes` : 'tracé enregistré';
  const until = new Date(signature.expires_at * 1000).toLocaleDateString('fr-FR');
  return signingLine(
    'ok.em-sign-ready',
    'Signature',
    `${traces} · jusqu'au ${until} · `,
    element('a', { href: SIGNATURE_PAGE }, 'gérer'),
  );
}

function addLink(text) {
  return element('a.em-sign-add', { href: SIGNATURE_PAGE }, `✎ ${text}`);
}

function previewImages(answer) {
  return answer.images.map((image, index) =>
    element('img.em-sign-img', {
      src: image.src,
      width: image.width,
      height: image.height,
      alt: `Signature de la ligne ${index + 1}`,
    }),
  );
}

// The gesture itself cannot sign: no week can, so signing leaves the page until a new one is saved.
function withdrawSigning(message) {
  for (const node of document.querySelectorAll('.em-sign, .em-sign-ready')) node.remove();
  byId('em-status').append(signingLine('warn', 'Signature inutilisable', message), addLink('Ajouter une signature'));
}

async function showPreview(key, box, strip) {
  fill(box, 'Tracé en cours…');
  try {
    fill(box, previewImages(await getJson(`/api/emargement/${encodeURIComponent(key)}/signature`)));
  } catch (error) {
    fill(box, element('span.em-flag', errorText(error)));
    for (const link of strip.querySelectorAll('.em-sign-dl')) link.remove();
    if (error.status === 422) withdrawSigning(errorText(error));
  }
}

function signingStrip(key) {
  const box = element('div.em-sign-out', { id: `em-sig-${key}`, hidden: true });
  const button = element('button.em-sign-btn.btn', { type: 'button', 'aria-controls': box.id }, 'Aperçu');
  const signedLink = (format, label) =>
    element('a.em-sign-dl', { href: `/api/emargement/${encodeURIComponent(key)}.${format}?signer=1` }, label);
  const strip = element(
    'div.em-sign',
    button,
    signedLink('pdf', 'PDF signée'),
    signedLink('xlsx', 'Excel signée'),
    box,
  );
  let asked = false;
  button.addEventListener('click', () => {
    box.hidden = !box.hidden;
    button.textContent = box.hidden ? 'Aperçu' : "Masquer l'aperçu";
    if (box.hidden) return;
    trackSigning('emargement-signature-preview');
    if (!asked) {
      asked = true;
      showPreview(key, box, strip);
    }
  });
  return strip;
}

function offerSignatures({ weeks, signature }) {
  if (!signature) return;
  if (!signature.stored) {
    byId('em-status').append(
      addLink(signature.expired ? 'Signature expirée : en ajouter une' : 'Ajouter une signature'),
    );
    return;
  }
  byId('em-status').append(readyLine(signature));
  const cards = byId('em-weeks').querySelectorAll('.em-week');
  weeks.forEach((week, index) => {
    const card = cards[index];
    if (!card) return;
    const wrap = element('div.em-week-wrap');
    card.replaceWith(wrap);
    wrap.append(card, signingStrip(week.key));
  });
}

document.addEventListener('em-weeks-shown', ({ detail }) => offerSignatures(detail));
document.addEventListener('click', ({ target }) => {
  const link = target.closest('.em-sign-dl');
  if (link) trackSigning('emargement-export', { format: link.href.includes('.pdf?') ? 'pdf' : 'xlsx', signed: true });
});
