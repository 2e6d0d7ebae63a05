export const median = (values) => values.toSorted((a, b) => a - b)[values.length >> 1];

/** The values of `turns` runs of `measure`, one after the other. */
export async function samplesOf(turns, measure) {
  const values = [];
  for (let turn = 0; turn < turns; turn++) values.push(await measure());
  return values;
}

/**
 * What `measure` and `against` give in `turns` turns, each measuring one and then the other, so that a busy moment of
 * the machine weighs on both sides of that turn's ratio: { measured, yardstick }, two lists of as many values.
 */
export async function inTurns(turns, measure, against) {
  const [measured, yardstick] = [[], []];
  for (let turn = 0; turn < turns; turn++) {
    measured.push(await measure());
    yardstick.push(await against());
  }
  return { measured, yardstick };
}

/** How many milliseconds `work` takes. */
export async function timed(work) {
  const start = performance.now();
  await work();
  return performance.now() - start;
}

/**
 * The ratio of a result and its spread. `measured` and `yardstick` are each one figure or a list of one per turn; the
 * ratio is the median of the turns' own ratios, and the spread their lowest and highest.
 */
export function ratioOf({ measured, yardstick }) {
  const turns = Math.max([measured].flat().length, [yardstick].flat().length);
  const inTurn = (value, turn) => (Array.isArray(value) ? value[turn] : value);
  if ([measured, yardstick].some((value) => Array.isArray(value) && value.length !== turns)) {
    throw new Error('a result has more turns on one side than on the other');
  }
  const ratios = Array.from({ length: turns }, (_, turn) => inTurn(measured, turn) / inTurn(yardstick, turn));
  return { ratio: median(ratios), lowest: Math.min(...ratios), highest: Math.max(...ratios), turns };
}
