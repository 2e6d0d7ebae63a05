export const median = (values) => values.toSorted((a, b) => a - b)[values.length >> 1];

/** The median of what `measure` gives in several runs, one after the other. */
export async function medianOf(runs, measure) {
  const values = [];
  for (let run = 0; run < runs; run++) values.push(await measure());
  return median(values);
}

/** How many milliseconds `work` takes. */
export async function timed(work) {
  const start = performance.now();
  await work();
  return performance.now() - start;
}
