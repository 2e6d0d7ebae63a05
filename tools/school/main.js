#!/usr/bin/env node
// Runs the stand-in school until standard input closes or a signal comes. Its first line of output says where it is.
import { once } from 'node:events';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { makeCertificate } from './certificate.js';
import { createControl } from './control.js';
import { portal } from './portal/site.js';
import { createProxy } from './proxy.js';
import './services.js';
import { sharedCacheEnvironment } from './shared-cache.js';
import { moveSite, sites } from './web/site.js';

async function listen(server) {
  await once(server.listen(0, '127.0.0.1'), 'listening');
  return `http://127.0.0.1:${server.address().port}`;
}

const { values: options } = parseArgs({
  options: { 'delay-ms': { type: 'string', default: '0' }, 'portal-name': { type: 'string', default: 'veld' } },
});
if (!/^\d+$/.test(options['delay-ms']) || !/^[a-z][a-z0-9-]*$/.test(options['portal-name'])) {
  console.error('usage: tools/school/main.js [--delay-ms N] [--portal-name NAME]');
  process.exit(2);
}
moveSite(portal, options['portal-name']);

const folder = mkdtempSync(join(tmpdir(), 'kova-school-'));
process.on('exit', () => rmSync(folder, { recursive: true, force: true }));
for (const signal of ['SIGTERM', 'SIGINT']) process.on(signal, () => process.exit(0));
process.stdin.on('end', () => process.exit(0)).resume();

const certificate = makeCertificate(folder);
const proxy = await listen(createProxy(certificate, Number(options['delay-ms'])));
const control = await listen(createControl());

const environment = Object.assign(
  { https_proxy: proxy, http_proxy: proxy, no_proxy: '127.0.0.1,localhost,::1', SSL_CERT_FILE: certificate.file },
  ...[...sites.values()].map((site) => site.environment),
);
console.log(JSON.stringify({ control, environment, shared_cache: sharedCacheEnvironment }));
