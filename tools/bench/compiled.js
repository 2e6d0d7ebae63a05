// Runs the comparisons that a *_bench.cpp file declares.
import { execFileSync } from 'node:child_process';
import { builtProgram } from '../../tests/support/host.js';
import { median } from './figures.js';

const millisecondsIn = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 };

const kovaBench = (...args) =>
  execFileSync(builtProgram('kova-bench'), args, { encoding: 'utf8', maxBuffer: Infinity, stdio: 'pipe' });

// The repetitions of the two sides are shuffled together, so that a busy moment of the machine weighs on both.
function run(names) {
  const report = kovaBench(
    `--benchmark_filter=^(${names.join('|')})(/[a-z_]+_time|/(iterations|min_time):[0-9.]+)*$`,
    '--benchmark_repetitions=5',
    '--benchmark_enable_random_interleaving=true',
    '--benchmark_min_time=0.2',
    '--benchmark_format=json',
  );
  return JSON.parse(report || '{}').benchmarks ?? [];
}

function figureOf(runs, name, counter) {
  const own = runs.filter((entry) => entry.run_type === 'iteration' && `${entry.name}/`.startsWith(`${name}/`));
  const failure = own.length === 0 ? 'no such benchmark' : own.find((entry) => entry.error_occurred)?.error_message;
  if (failure) throw new Error(`${name}: ${failure}`);
  return median(own.map((entry) => (counter ? entry[counter] : entry.real_time * millisecondsIn[entry.time_unit])));
}

export function* compiledResults(file) {
  const lines = kovaBench('--comparisons').split('\n');
  for (const [source, title, measured, yardstick, atMost, counter] of lines.map((line) => line.split('\t'))) {
    if (source !== file) continue;
    const runs = run([measured, yardstick]);
    yield {
      title,
      measured: figureOf(runs, measured, counter),
      yardstick: figureOf(runs, yardstick, counter),
      against: yardstick,
      unit: counter || 'ms',
      atMost: Number(atMost),
    };
  }
}
