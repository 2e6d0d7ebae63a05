// Whole PDFs of a few kilobytes that a reader must inflate to a great size: each holds one stream of zeros deflated
// twice, under `/Filter [/FlateDecode /FlateDecode]`, in a place where a reader may decode it whole. And one that makes
// a reader set aside a great deal of memory at once, before it has inflated anything.
import { once } from 'node:events';
import { constants, createDeflate, deflateSync } from 'node:zlib';

const chunkBytes = 16 << 20;
const twiceFlate = '/Filter [/FlateDecode /FlateDecode]';
const helvetica = '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>';
const catalog = '<< /Type /Catalog /Pages 2 0 R >>';
const pages = `<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 595 842] /Resources << /Font << /F1 ${helvetica} >> >> >>`;
const page = '<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>';

/** `prefix`, then `zeros` zero bytes, deflated twice, without ever holding them whole. */
async function twiceDeflated(prefix, zeros) {
  // Runs of one byte are all that this strategy looks for, which makes a gigabyte a matter of a second.
  const deflate = createDeflate({ level: 9, strategy: constants.Z_RLE });
  const parts = [];
  deflate.on('data', (part) => parts.push(part));
  const ended = once(deflate, 'end');
  deflate.write(prefix);
  const chunk = Buffer.alloc(chunkBytes);
  for (let left = zeros; left > 0; left -= chunk.length) {
    if (!deflate.write(left >= chunk.length ? chunk : chunk.subarray(0, left))) await once(deflate, 'drain');
  }
  deflate.end();
  await ended;
  return deflateSync(Buffer.concat(parts), { level: 9 });
}

const stream = (dictionary, data) =>
  Buffer.concat([Buffer.from(`<< ${dictionary} /Length ${data.length} >> stream\n`), data, Buffer.from('\nendstream')]);

const content = stream('', Buffer.from('BT /F1 24 Tf 100 700 Td (Bonjour) Tj ET'));

/** A cross-reference stream entry of the widths [1 4 2]. */
function entry(type, first, second) {
  const bytes = Buffer.alloc(7);
  bytes.writeUInt8(type, 0);
  bytes.writeUInt32BE(first, 1);
  bytes.writeUInt16BE(second, 5);
  return bytes;
}

/**
 * A PDF of `objects` (text or bytes), numbered from 1; those that are null lie in object 5, an object stream, in
 * order. The cross-reference is a table, or with `xrefStream` a stream, the last object, whose entries `pack` turns
 * into its filter and data. Gives the document and the data of that stream.
 */
async function pdf(objects, { xrefStream = false, pack = async (entries) => ['', entries] } = {}) {
  const parts = [Buffer.from('%PDF-1.5\n')];
  const offsets = [];
  let size = parts[0].length;
  const append = (text) => {
    const bytes = Buffer.from(text);
    parts.push(bytes);
    size += bytes.length;
  };
  for (const [index, object] of objects.entries()) {
    offsets.push(size);
    if (object !== null)
      append(Buffer.concat([Buffer.from(`${index + 1} 0 obj `), Buffer.from(object), Buffer.from('\nendobj\n')]));
  }
  const count = objects.length + (xrefStream ? 2 : 1);
  const start = size;
  let data;
  if (xrefStream) {
    let held = 0;
    const entries = [entry(0, 0, 65535)];
    for (const [index, object] of objects.entries())
      entries.push(object === null ? entry(2, 5, held++) : entry(1, offsets[index], 0));
    entries.push(entry(1, start, 0));
    const [filter, packed] = await pack(Buffer.concat(entries));
    data = packed;
    const dictionary = `/Type /XRef /Size ${count} /W [1 4 2] /Root 1 0 R ${filter}`;
    append(Buffer.concat([Buffer.from(`${count - 1} 0 obj `), stream(dictionary, data), Buffer.from('\nendobj\n')]));
  } else {
    const entries = offsets.map((offset) => `${String(offset).padStart(10, '0')} 00000 n \n`).join('');
    append(`xref\n0 ${count}\n0000000000 65535 f \n${entries}trailer << /Size ${count} /Root 1 0 R >>\n`);
  }
  append(`startxref\n${start}\n%%EOF\n`);
  return { document: Buffer.concat(parts), data };
}

/**
 * The three kinds, each of one page that says "Bonjour", with a stream that inflates to more than `zeros` bytes: the
 * object stream that holds the catalog and the page tree, the cross-reference stream, or a font file. Each comes as
 * `{ document, data }`, `data` being the heavy stream's bytes as the document holds them.
 */
export async function heavyPdfs(zeros) {
  const held = [catalog, pages, page];
  let objects = '';
  const numbers = held.map((object, index) => {
    const number = `${index + 1} ${objects.length}`;
    objects += `${object}\n`;
    return number;
  });
  const header = `${numbers.join(' ')}\n`;
  const packedObjects = await twiceDeflated(header + objects, zeros);
  const objectStream = stream(`/Type /ObjStm /N ${held.length} /First ${header.length} ${twiceFlate}`, packedObjects);

  const fontFile = await twiceDeflated('', zeros);
  const descriptor =
    '<< /Type /FontDescriptor /FontName /Kova /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 ' +
    '/Descent -200 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>';
  const withFontFile = await pdf([
    catalog,
    pages.replace(helvetica, '5 0 R'),
    page,
    content,
    '<< /Type /Font /Subtype /TrueType /BaseFont /Kova /FontDescriptor 6 0 R >>',
    descriptor,
    stream(twiceFlate, fontFile),
  ]);
  return {
    'object stream': {
      document: (await pdf([null, null, null, content, objectStream], { xrefStream: true })).document,
      data: packedObjects,
    },
    'cross-reference stream': await pdf([catalog, pages, page, content], {
      xrefStream: true,
      pack: async (entries) => [twiceFlate, await twiceDeflated(entries, zeros)],
    }),
    'filter array': { document: withFontFile.document, data: fontFile },
  };
}

/**
 * A PDF of one page that draws nothing, as a Flate stream of no bytes under a PNG predictor whose rows are `rowBytes`
 * long. A reader sets aside two rows before it reads a byte: a few hundred bytes that ask for that much memory within
 * a moment, where inflating takes seconds. `rowBytes` stays under 512 MiB, past which the reader's count of a row's
 * bits wraps around. Comes as `{ document, data }`, `data` being the stream's bytes.
 */
export async function wideRowsPdf(rowBytes) {
  const data = deflateSync(Buffer.alloc(0));
  // One colour of 8 bits: a column is a byte.
  const predictor = `/DecodeParms << /Predictor 12 /Colors 1 /BitsPerComponent 8 /Columns ${rowBytes} >>`;
  const { document } = await pdf([catalog, pages, page, stream(`/Filter /FlateDecode ${predictor}`, data)]);
  return { document, data };
}
