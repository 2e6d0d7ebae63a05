import { useKova } from '../../tests/support/kova.js';
import { againstNginx } from './load.js';

const rereads = 20;

export default async function* (run) {
  const { school, host } = await useKova({}, run);
  const demo = await host.signIn('demo');
  await school.reset();
  await demo.getJson('/api/grades');
  const firstReading = (await school.requests()).length;

  await school.reset();
  for (let round = 0; round < rereads; round++) await demo.getJson('/api/grades');
  yield {
    title: `Requests to the school for ${rereads} cached reports`,
    measured: (await school.requests()).length,
    yardstick: firstReading,
    against: 'those of the first reading',
    unit: 'requests',
    atMost: 0,
  };

  const figures = await againstNginx(run, demo, '/api/grades', 6);
  yield { title: 'A cached report, 6 connections', ...figures, atLeast: 0.15 };
}
