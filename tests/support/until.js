import { setTimeout as sleep } from 'node:timers/promises';

/** Long enough for a sanitized program on a busy machine: only a test that fails ever waits this long. */
export const patienceMs = 60_000;

/** Asks `condition` again and again until it gives something truthy, and gives that. */
export async function until(condition, timeoutMs = patienceMs) {
  const deadline = performance.now() + timeoutMs;
  for (let pauseMs = 5; ; pauseMs = Math.min(pauseMs * 2, 100)) {
    const value = await condition();
    if (value) return value;
    if (performance.now() > deadline) throw new Error(`Gave up waiting for ${condition}`);
    await sleep(pauseMs);
  }
}
