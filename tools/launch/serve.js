import { parseArgs } from 'node:util';
import { startSchool } from '../../tests/support/school.js';
import { runUntilStopped, startReleaseHost } from './release-host.js';

const { values: options } = parseArgs({
  options: { shared: { type: 'boolean' }, 'delay-ms': { type: 'string' }, data: { type: 'string' } },
});

const school = await startSchool({ delayMs: options['delay-ms'], echo: true });
const host = await startReleaseHost({ school, shared: options.shared, dataDir: options.data });
const stopped = runUntilStopped(host, school);
console.log(JSON.stringify({ url: host.url, local_token: host.localToken, pid: host.pid, school: school.control }));
await stopped;
