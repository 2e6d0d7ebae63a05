// Signed sheets are the heaviest answers that KOVA makes: while students download them, everybody else must still be
// answered.
import { until, useKova } from '../../tests/support/kova.js';
import { loopingPulses, pulseCapture } from '../../tests/support/signatures.js';
import { requestRate } from './load.js';

const signers = 4;
const turns = 5;

export default async function* (run) {
  const { host } = await useKova({ env: { KOVA_SIGNATURE_USERS: '42', KOVA_SIGNATURE_KEY: 'cd'.repeat(32) } }, run);
  const demo = await host.signIn('demo');
  await demo.post('/api/signature', { json: pulseCapture(loopingPulses(8, 0.15)) });
  await demo.get('/api/emargement/weeks');
  await until(() => /Year scan for group 7:/.test(host.log));
  const { key } = await until(async () => (await demo.getJson('/api/emargement/weeks')).weeks[0]);
  const rate = () => requestRate(`${host.url}/api/whoami`, demo.headers, 6);

  const [idle, busy] = [[], []];
  for (let turn = 0; turn < turns; turn++) {
    idle.push(await rate());
    let signing = true;
    const downloads = Array.from({ length: signers }, async () => {
      while (signing) {
        const answer = await demo.get(`/api/emargement/${key}.xlsx?signer=1`);
        if (answer.status !== 200) throw new Error(`a signed sheet answered ${answer.status}`);
      }
    });
    busy.push(await rate());
    signing = false;
    await Promise.all(downloads);
  }
  yield {
    title: `A small signed-in answer while ${signers} signed sheets are drawn without a pause, 6 connections`,
    measured: busy,
    yardstick: idle,
    against: 'the same server at rest',
    unit: 'requests/s',
    // Each signed sheet draws on every core, so four of them leave little room: the promise is that answers still flow.
    atLeast: 0.1,
  };
}
