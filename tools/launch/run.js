import { startSchool } from '../../tests/support/school.js';
import { runUntilStopped, startReleaseHost } from './release-host.js';

const school = process.env.VELD_URL ? undefined : await startSchool({ echo: true });

// A browser does not know the local token, so it needs the shared mode.
const host = await startReleaseHost({ school, shared: true });
const stopped = runUntilStopped(host, school);
console.log(`KOVA is at ${host.url}/ (Ctrl+C stops it).`);
if (school) console.log('The school is a stand-in: sign in as "demo", with the password "demo".');
await stopped;
