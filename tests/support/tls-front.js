// A TLS front before a host, as a shared deployment has one: whatever reaches it over https goes on to the host over
// plain http, Host header and all.
import { execFileSync } from 'node:child_process';
import { once } from 'node:events';
import { readFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import { join } from 'node:path';
import { temporaryFolder } from './program.js';

function selfSignedCertificate() {
  const folder = temporaryFolder();
  const [cert, key] = [join(folder, 'certificate.pem'), join(folder, 'key.pem')];
  const options = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-days', '2', '-subj', '/CN=127.0.0.1'];
  execFileSync(
    'openssl',
    ['req', '-x509', '-noenc', ...options, '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', key, '-out', cert],
    {
      stdio: 'pipe',
    },
  );
  return { cert: readFileSync(cert), key: readFileSync(key) };
}

/** Starts a front for `host`; its `url` is https, and `stop()` ends it. */
export async function startTlsFront(host) {
  const target = new URL(host.url);
  const server = https.createServer(selfSignedCertificate(), (incoming, outgoing) => {
    const forwarded = http.request(
      {
        hostname: target.hostname,
        port: target.port,
        path: incoming.url,
        method: incoming.method,
        headers: incoming.headers,
      },
      (answer) => {
        outgoing.writeHead(answer.statusCode, answer.headers);
        answer.pipe(outgoing);
      },
    );
    forwarded.on('error', () => outgoing.destroy());
    incoming.pipe(forwarded);
  });
  await once(server.listen(0, '127.0.0.1'), 'listening');
  return {
    url: `https://127.0.0.1:${server.address().port}`,
    stop: () => new Promise((resolve) => server.close(resolve).closeAllConnections()),
  };
}
