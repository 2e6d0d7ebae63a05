// Runs the comparisons that a *_bench.cpp file declares.
import { execFileSync } from 'node:child_process';
import { builtProgram } from '../../tests/support/host.js';

const millisecondsIn = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 };
const turns = 7;

const kovaBench = (...args) =>
  execFileSync(builtProgram('kova-bench'), args, { encoding: 'utf8', maxBuffer: Infinity, stdio: 'pipe' });

// One turn runs the two sides one right after the other, in a process of their own.
function turn(names) {
  const report = kovaBench(
    `--benchmark_filter=^(${names.join('|')})(/[a-z_]+_time|/(iterations|min_time):[0-9.]+)*$`,
    '--benchmark_min_time=0.2',
    '--benchmark_format=json',
  );
  return JSON.parse(report || '{}').benchmarks ?? [];
}

function figureOf(runs, name, counter) {
  const own = runs.filter((entry) => entry.run_type === 'iteration' && `${entry.name}/`.startsWith(`${name}/`));
  const failure = own.length === 0 ? 'no such benchmark' : own.find((entry) => entry.error_occurred)?.error_message;
  if (failure) throw new Error(`${name}: ${failure}`);
  const [entry] = own;
  if (counter) return entry[counter];
  // A benchmark that works on one thread is timed by the processor time that it takes, which other work on the machine
  // cannot lengthen by keeping it waiting for a core; one that works on several is named for its wall-clock time.
  const time = name.endsWith('/real_time') ? entry.real_time : entry.cpu_time;
  return time * millisecondsIn[entry.time_unit];
}

export function* compiledResults(file) {
  const lines = kovaBench('--comparisons').split('\n');
  for (const [source, title, measured, yardstick, atMost, counter] of lines.map((line) => line.split('\t'))) {
    if (source !== file) continue;
    const figures = { measured: [], yardstick: [] };
    for (let index = 0; index < turns; index++) {
      const runs = turn([measured, yardstick]);
      figures.measured.push(figureOf(runs, measured, counter));
      figures.yardstick.push(figureOf(runs, yardstick, counter));
    }
    yield { title, ...figures, against: yardstick, unit: counter || 'ms', atMost: Number(atMost) };
  }
}
