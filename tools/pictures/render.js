// Makes the PNG files of static/ from their drawings. Run `node tools/pictures/render.js` after changing one.
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const pictures = [
  { source: 'static/icons/icon.svg', target: 'static/icons/icon-192.png', width: 192, height: 192 },
  { source: 'static/icons/icon.svg', target: 'static/icons/icon-512.png', width: 512, height: 512 },
  // The sign-in page shows it at most 700 pixels wide. Drawn at that size, and at twice it for dense screens, it is
  // never decoded nor scaled down from more pixels than the screen shows; opaque, it is painted without blending.
  { source: 'tools/pictures/login-bg.svg', target: 'static/login-bg.png', width: 700, height: 499, opaque: true },
  {
    source: 'tools/pictures/login-bg.svg',
    target: 'static/login-bg-2x.png',
    width: 700,
    height: 499,
    scale: 2,
    opaque: true,
  },
];

const root = new URL('../../', import.meta.url);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium' });
for (const { source, target, width, height, scale = 1, opaque = false } of pictures) {
  const page = await browser.newPage({ viewport: { width, height }, deviceScaleFactor: scale });
  await page.goto(new URL(source, root).href);
  await page.screenshot({ path: fileURLToPath(new URL(target, root)), omitBackground: !opaque });
}
await browser.close();
