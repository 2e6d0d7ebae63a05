// A small PDF writer, for the documents that the school publishes: one page of text in Helvetica, placed line by line.

const pageWidth = 595;
const pageHeight = 842;

// Helvetica's standard fonts take WinAnsi bytes; what Latin-1 holds is the same there.
function winAnsi(text) {
  const escaped = text.replace(/[\\()]/g, (c) => `\\${c}`);
  return Buffer.from(escaped.replace(/[^\x20-\xff]/g, '?'), 'latin1');
}

/**
 * A PDF of one A4 page. `lines` are `{ y, cells: [{ x, text, size? }] }`, y counted from the top of the page in
 * points.
 */
export function writePdf(lines) {
  const content = [];
  for (const { y, cells } of lines) {
    for (const { x, text, size = 10 } of cells) {
      content.push(
        Buffer.from(`BT /F1 ${size} Tf ${x} ${pageHeight - y} Td (`),
        winAnsi(text),
        Buffer.from(') Tj ET\n'),
      );
    }
  }
  const stream = Buffer.concat(content);
  const objects = [
    Buffer.from('<< /Type /Catalog /Pages 2 0 R >>'),
    Buffer.from('<< /Type /Pages /Kids [3 0 R] /Count 1 >>'),
    Buffer.from(
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${pageWidth} ${pageHeight}] ` +
        '/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>',
    ),
    Buffer.from('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>'),
    Buffer.concat([Buffer.from(`<< /Length ${stream.length} >>\nstream\n`), stream, Buffer.from('\nendstream')]),
  ];

  const parts = [Buffer.from('%PDF-1.4\n%\xe2\xe3\xcf\xd3\n', 'latin1')];
  const offsets = [];
  let length = parts[0].length;
  objects.forEach((body, index) => {
    const object = Buffer.concat([Buffer.from(`${index + 1} 0 obj\n`), body, Buffer.from('\nendobj\n')]);
    offsets.push(length);
    parts.push(object);
    length += object.length;
  });
  const entries = offsets.map((offset) => `${String(offset).padStart(10, '0')} 00000 n \n`).join('');
  const trailer = `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${entries}trailer\n<< /Size ${
    objects.length + 1
  } /Root 1 0 R >>\nstartxref\n${length}\n%%EOF\n`;
  parts.push(Buffer.from(trailer));
  return Buffer.concat(parts);
}
