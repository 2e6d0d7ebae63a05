import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { useBrowser } from '../support/browser.js';
import { useKova } from '../support/kova.js';
import { pairPhone, portalCookieOf } from '../support/phone.js';
import { temporaryFolder } from '../support/program.js';

const { school, redis, host } = await useKova({ shared: true, redis: true });
const browser = await useBrowser(school);

/** What a QR reader that we did not write finds in a picture. */
async function readQrCode(png) {
  const file = join(temporaryFolder(), 'code.png');
  writeFileSync(file, png);
  const { stdout } = await promisify(execFile)('zbarimg', ['--quiet', '--raw', file]);
  return stdout.trim();
}

test('a phone that scans the code signs the browser in', async (t) => {
  const phoneCookie = await portalCookieOf(await host.signIn('demo'), redis);
  const page = await browser.open(t, host.student(), '/pair');
  await page.getByText('En attente du téléphone…').waitFor();

  const scanned = await readQrCode(await page.locator('.qr').screenshot());
  const token = await page.locator('code').textContent();
  assert.equal(scanned, `KOVAPAIR:${token}`);

  const paired = await pairPhone(host, { token: scanned.slice('KOVAPAIR:'.length), cookie: phoneCookie });
  assert.equal(paired.status, 200, paired.text);
  await page.waitForURL('**/planning');
  await page.locator('.days-grid.loaded').waitFor();
  assert.ok((await page.context().cookies()).some(({ name }) => name === 'kova_session'));
});
