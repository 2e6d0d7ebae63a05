import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { outsideDomain, schoolDomain } from './hosts.js';

/** Makes a self-signed certificate for every name that the proxy answers for. Clients trust it through `file`. */
export function makeCertificate(folder) {
  const file = join(folder, 'certificate.pem');
  const keyFile = join(folder, 'key.pem');
  const options = {
    '-newkey': 'ec',
    '-pkeyopt': 'ec_paramgen_curve:prime256v1',
    '-days': '30',
    '-subj': '/CN=Norvane stand-in',
    '-addext': `subjectAltName=DNS:*.${schoolDomain},DNS:*.${outsideDomain},IP:127.0.0.1`,
    '-keyout': keyFile,
    '-out': file,
  };
  execFileSync('openssl', ['req', '-x509', '-noenc', ...Object.entries(options).flat()], { stdio: 'pipe' });
  return { file, cert: readFileSync(file), key: readFileSync(keyFile) };
}
