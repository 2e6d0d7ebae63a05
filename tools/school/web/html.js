class Markup {
  constructor(text) {
    this.text = text;
  }

  toString() {
    return this.text;
  }
}

const entities = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

function render(value) {
  if (value instanceof Markup) return value.text;
  if (Array.isArray(value)) return value.map(render).join('');
  if (value === undefined || value === null || value === false) return '';
  return String(value).replace(/[&<>"']/g, (character) => entities[character]);
}

/** Text that goes into a page as it stands. */
export const raw = (text) => new Markup(text);

/** Template tag: escapes every value that is not itself markup, joins lists, and drops null and false. */
export function html(pieces, ...values) {
  return raw(pieces.reduce((text, piece, index) => text + render(values[index - 1]) + piece));
}

export function hiddenInputs(fields) {
  return Object.entries(fields).map(([name, value]) => html`<input type="hidden" name="${name}" value="${value}">\n`);
}

export function plainDocument(title, body) {
  return html`<!DOCTYPE html>
<html lang="fr"><head><meta charset="utf-8"><title>${title}</title></head>
<body>
${body}
</body></html>`;
}

/** A page whose only purpose is to post `fields` to `action` as soon as it is shown. */
export function selfPostingForm(action, fields) {
  return plainDocument(
    'Redirection',
    html`<form method="post" action="${action}">
${hiddenInputs(fields)}<noscript><input type="submit" value="Continuer"></noscript>
</form>
<script>document.forms[0].submit()</script>`,
  );
}
