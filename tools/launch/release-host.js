import { startHost } from '../../tests/support/host.js';
import { projectPath } from '../../tests/support/program.js';

/** Starts the release host with this process's settings. Only the way to the stand-in school is not theirs to change. */
export function startReleaseHost({ school, shared, dataDir }) {
  const { https_proxy, http_proxy, no_proxy, SSL_CERT_FILE } = school?.environment ?? process.env;
  const env = { ...process.env, https_proxy, http_proxy, no_proxy, SSL_CERT_FILE };
  return startHost({ school, shared, dataDir, env, program: projectPath('build/release/bin/kova-host'), echo: true });
}

/** Waits for a signal or for the host's own end, then stops the host and the school. Fails if the host did. */
export async function runUntilStopped(host, school) {
  const signalled = new Promise((done) => process.on('SIGTERM', done).on('SIGINT', done));
  await Promise.race([signalled, host.ended]);
  await Promise.all([host.stop(), school?.stop()]);
}
