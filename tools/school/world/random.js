import { createHash } from 'node:crypto';

/** Draws that depend only on `seed`, so that every process sees the same school. */
export function seeded(seed) {
  let state = createHash('sha256').update(seed).digest().readUInt32LE();

  /** A whole number from 0 up to, but not including, `limit`. */
  function below(limit) {
    state = (Math.imul(state, 1_664_525) + 1_013_904_223) >>> 0;
    return Math.floor((state / 2 ** 32) * limit);
  }

  function shuffled(items) {
    const result = [...items];
    for (let last = result.length - 1; last > 0; last--) {
      const other = below(last + 1);
      [result[last], result[other]] = [result[other], result[last]];
    }
    return result;
  }

  return { below, shuffled, pick: (items) => items[below(items.length)] };
}
