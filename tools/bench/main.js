// Runs the benchmarks of this folder, all or those named, and prints each result beside its yardstick.
//
// <name>_bench.cpp declares its pairs with `compare` (comparison.hpp). <name>.bench.js exports a generator that takes
// the owner of whatever it starts, and yields { title, measured, yardstick, against, unit, atMost or atLeast }, where
// `measured` and `yardstick` are each a figure or the list of those of several turns (figures.js, `ratioOf`). A timed
// figure comes in turns, and the verdict goes by the median of the turns' ratios, printed with their spread.
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { projectPath } from '../../tests/support/program.js';
import { compiledResults } from './compiled.js';
import { median, ratioOf } from './figures.js';

const suffix = /(_bench\.cpp|\.bench\.js)$/;
const nameOf = (file) => file.replace(suffix, '');
const isCompiled = (file) => file.endsWith('.cpp');
const figure = (value) => value.toLocaleString('en', { maximumSignificantDigits: 3 });

function print(result) {
  const { title, measured, yardstick, against, unit, atMost, atLeast } = result;
  const { ratio, lowest, highest, turns } = ratioOf(result);
  const [met, target] =
    atLeast === undefined
      ? [ratio <= atMost, `at most ${figure(atMost)}`]
      : [ratio >= atLeast, `at least ${figure(atLeast)}`];
  const typical = (value) => figure(median([value].flat()));
  const spread = turns > 1 ? ` (median of ${turns} turns, from ${figure(lowest)} to ${figure(highest)})` : '';
  console.log(`  ${title}: ${typical(measured)} ${unit} against ${typical(yardstick)} (${against})`);
  console.log(`    ratio ${figure(ratio)}${spread}, ${target}: ${met ? 'met' : 'MISSED'}`);
}

async function* scenarioResults(file) {
  const cleanUps = [];
  try {
    const { default: scenario } = await import(`./${file}`);
    yield* scenario({ after: (cleanUp) => cleanUps.push(cleanUp) });
  } finally {
    for (const cleanUp of cleanUps) await cleanUp();
  }
}

const all = readdirSync(import.meta.dirname).filter((file) => suffix.test(file));
const names = [...new Set(all.map(nameOf))];
const chosen = process.argv.length > 2 ? process.argv.slice(2) : names;
if (!chosen.every((name) => names.includes(name))) {
  console.error(`usage: scripts/bench [${names.join('|')}]...`);
  process.exit(2);
}

const files = all.filter((file) => chosen.includes(nameOf(file)));
const targets = new Set(
  files.flatMap((file) => (isCompiled(file) ? ['kova-bench'] : ['kova-host', 'kova', 'kova-bare-window'])),
);
execFileSync(projectPath('scripts/build'), ['release', ...targets], { stdio: 'inherit' });
process.env.KOVA_BIN = 'build/release/bin';

for (const file of files) {
  console.log(nameOf(file));
  try {
    for await (const result of isCompiled(file) ? compiledResults(file) : scenarioResults(file)) print(result);
  } catch (error) {
    console.error(error);
    process.exitCode = 1;
  }
}
