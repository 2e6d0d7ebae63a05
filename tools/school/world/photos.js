import { crc32, deflateSync } from 'node:zlib';
import { seeded } from './random.js';

const width = 96;
const height = 120;
const signature = Buffer.from('89504e470d0a1a0a', 'hex');
const skins = ['f3d2b8', 'e0ac86', 'b97d57', '7c4f35'];

function uint32(value) {
  const bytes = Buffer.alloc(4);
  bytes.writeUInt32BE(value);
  return bytes;
}

function chunk(type, data) {
  const content = Buffer.concat([Buffer.from(type), data]);
  return Buffer.concat([uint32(data.length), content, uint32(crc32(content))]);
}

/** The palette index of a pixel: 0 backdrop, 1 face, 2 shoulders. */
function portraitPixel(x, y) {
  const within = (centreY, radiusX, radiusY) => Math.hypot((x - width / 2) / radiusX, (y - centreY) / radiusY) < 1;
  if (within(48, 22, 27)) return 1;
  return within(124, 42, 44) ? 2 : 0;
}

const rows = Array.from({ length: height }, (_, y) => [
  0,
  ...Array.from({ length: width }, (_, x) => portraitPixel(x, y)),
]);
const pixels = chunk('IDAT', deflateSync(Buffer.from(rows.flat())));
const header = chunk('IHDR', Buffer.concat([uint32(width), uint32(height), Buffer.from([8, 3, 0, 0, 0])]));

/** A PNG portrait in colours that are this person's own. */
export function photoOf(person) {
  const random = seeded(`photo ${person.id}`);
  const colour = (darkest, range) => Buffer.from([0, 0, 0].map(() => darkest + random.below(range)));
  const palette = Buffer.concat([colour(190, 60), Buffer.from(random.pick(skins), 'hex'), colour(30, 120)]);
  return Buffer.concat([signature, header, chunk('PLTE', palette), pixels, chunk('IEND', Buffer.alloc(0))]);
}
