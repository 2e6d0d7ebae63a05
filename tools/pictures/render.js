// Makes the PNG files of static/ from their drawings. Run `node tools/pictures/render.js` after changing one.
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const pictures = [
  { source: 'static/icons/icon.svg', target: 'static/icons/icon-192.png', width: 192, height: 192 },
  { source: 'static/icons/icon.svg', target: 'static/icons/icon-512.png', width: 512, height: 512 },
  { source: 'tools/pictures/login-bg.svg', target: 'static/login-bg.png', width: 1950, height: 1390 },
];

const root = new URL('../../', import.meta.url);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium' });
for (const { source, target, width, height } of pictures) {
  const page = await browser.newPage({ viewport: { width, height } });
  await page.goto(new URL(source, root).href);
  await page.screenshot({ path: fileURLToPath(new URL(target, root)), omitBackground: true });
}
await browser.close();
