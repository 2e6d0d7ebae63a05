import { useKova } from '../../tests/support/kova.js';
import { againstNginx } from './load.js';

const targets = [
  { connections: 6, atLeast: 0.6 },
  { connections: 256, atLeast: 0.5 },
];

export default async function* (run) {
  const { host } = await useKova({}, run);
  const demo = await host.signIn('demo');
  for (const { connections, atLeast } of targets) {
    const figures = await againstNginx(run, demo, '/api/whoami', connections);
    yield { title: `A small signed-in answer, ${connections} connections`, ...figures, atLeast };
  }
}
