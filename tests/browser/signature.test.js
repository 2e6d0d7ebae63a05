import assert from 'node:assert/strict';
import { test } from 'node:test';
import { narrow, useBrowser, wide } from '../support/browser.js';
import { useKova } from '../support/kova.js';
import { loopingPulses, pulseCapture } from '../support/signatures.js';

const { school, host } = await useKova({
  shared: true,
  env: { KOVA_SIGNATURE_USERS: '42', KOVA_SIGNATURE_KEY: 'cd'.repeat(32) },
});
const browser = await useBrowser(school);
const demo = await host.signIn('demo');

/** Draws a loop with the mouse, one move at a time, and gives the number of moves. */
async function drawLoop(page, { turns = 1.5, steps = 40 } = {}) {
  const box = await page.locator('#sig-canvas').boundingBox();
  const at = (i) => {
    const angle = (i / steps) * turns * 2 * Math.PI;
    return [
      box.x + box.width * (0.2 + 0.5 * (i / steps)) + 30 * Math.cos(angle),
      box.y + box.height * 0.5 + 30 * Math.sin(angle),
    ];
  };
  await page.mouse.move(...at(0));
  await page.mouse.down();
  for (let i = 1; i <= steps; i += 1) await page.mouse.move(...at(i));
  await page.mouse.up();
}

const live = (page) => page.locator('#sig-live').textContent();

test('a student draws, saves, looks at the trace and its speed, and erases it', async (t) => {
  await demo.delete('/api/signature');
  const page = await browser.open(t, demo, '/signature');
  await page.locator('#sig-empty').waitFor();
  assert.equal(await live(page), '0 trait · 0 point');
  assert.equal(await page.locator('#sig-save').isDisabled(), true);

  // A tap leaves no stroke behind.
  const box = await page.locator('#sig-canvas').boundingBox();
  await page.mouse.click(box.x + 20, box.y + 20);
  assert.equal(await page.locator('#sig-save').isDisabled(), true);

  await drawLoop(page);
  await drawLoop(page, { turns: 1 });
  assert.match(await live(page), /^2 traits · \d+ points · \d+,\d s$/);
  await page.locator('#sig-undo').click();
  assert.match(await live(page), /^1 trait · /);
  await drawLoop(page, { turns: 1 });
  assert.equal(await page.locator('#sig-hint').isHidden(), true);

  // What the page records is checked here; what the server models is a gesture of known pulses, since a mouse moved
  // by a script has no hand's dynamics.
  let posted;
  await page.route('/api/signature', (route) => {
    if (route.request().method() !== 'POST') return route.continue();
    posted = route.request().postDataJSON();
    return route.continue({ postData: JSON.stringify(pulseCapture(loopingPulses(8))) });
  });
  await page.locator('#sig-save').click();
  await page.locator('#sig-msg', { hasText: 'Geste enregistré.' }).waitFor();

  assert.equal(posted.version, 1);
  assert.equal(posted.pointer_type, 'mouse');
  assert.equal(posted.has_pressure, false);
  assert.equal(posted.strokes.length, 2);
  assert.equal(Math.round(posted.surface_width / posted.surface_height), 3);
  const times = posted.strokes.flatMap((stroke) => stroke.points.map((point) => point.t));
  assert.ok(times[0] >= 0);
  assert.ok(
    times.every((time, i) => i === 0 || time > times[i - 1]),
    'times only grow',
  );
  for (const point of posted.strokes.flatMap((stroke) => stroke.points)) {
    assert.equal(point.x, Math.round(point.x * 100) / 100);
    assert.equal(point.t, Math.round(point.t * 1000) / 1000);
  }

  assert.equal(await live(page), '0 trait · 0 point');
  assert.equal(await page.locator('#sig-count').textContent(), '1 / 5 gestes enregistrés.');
  assert.equal(await page.locator('#sig-trace svg path').count(), 1);
  assert.equal(await page.locator('#sig-velocity svg polyline').count(), 1);
  assert.equal(await page.locator('.sig-card[aria-pressed="true"]').count(), 1);
  assert.match(await page.locator('#sig-facts').textContent(), /Traits1.*Pressionnon mesurée/);
  assert.match(await page.locator('#sig-expiry').textContent(), /^Ce geste est effacé le .+\.$/);

  for (const [name, viewport] of Object.entries({ wide, narrow })) {
    for (const colorScheme of ['light', 'dark']) {
      const look = await browser.open(t, demo, '/signature', { viewport, colorScheme });
      await look.locator('#sig-trace svg').waitFor();
      await look.screenshot({ path: `/tmp/kova-signature-${name}-${colorScheme}.png`, fullPage: true });
    }
  }

  await page.locator('.sig-remove').click();
  await page.locator('#sig-msg', { hasText: 'Geste supprimé.' }).waitFor();
  assert.equal(await page.locator('#sig-empty').isVisible(), true);
  assert.equal(await page.locator('#sig-delete').isHidden(), true);
});

test('samples whose times round to the same thousandth of a millisecond are kept once', async (t) => {
  await demo.delete('/api/signature');
  const page = await browser.open(t, demo, '/signature');
  await page.locator('#sig-empty').waitFor();
  // A pen whose samples come closer together than the thousandth of a millisecond that the server is sent: a mouse
  // moved by a script cannot be timed this finely, so the samples are made here with their times.
  const offsetsMs = [0, 0.0002, 0.0004, 1, 1.0004, 1.0006, 2];
  await page.locator('#sig-canvas').evaluate((canvas, offsets) => {
    const { left, top } = canvas.getBoundingClientRect();
    // The pen is made up, so the browser has no such pointer to capture.
    canvas.setPointerCapture = () => {};
    const send = (type, index) => {
      const at = Math.min(index, offsets.length - 1);
      const sample = new PointerEvent(type, {
        pointerId: 7,
        pointerType: 'pen',
        isPrimary: true,
        pressure: 0.5,
        clientX: left + 20 + 10 * at,
        clientY: top + 20 + 4 * at,
        bubbles: true,
        cancelable: true,
      });
      Object.defineProperty(sample, 'timeStamp', { value: 5000.25 + offsets[at] });
      canvas.dispatchEvent(sample);
    };
    for (const index of offsets.keys()) send(index === 0 ? 'pointerdown' : 'pointermove', index);
    send('pointerup', offsets.length);
  }, offsetsMs);
  assert.match(await live(page), /^1 trait · 4 points · /);

  let posted;
  await page.route('/api/signature', (route) => {
    if (route.request().method() !== 'POST') return route.continue();
    posted = route.request().postDataJSON();
    return route.fulfill({ status: 503, json: { error: 'unavailable', message: 'Service indisponible.' } });
  });
  await page.locator('#sig-save').click();
  await page.locator('#sig-msg', { hasText: 'Service indisponible.' }).waitFor();
  assert.deepEqual(
    posted.strokes[0].points.map(({ t }) => t),
    [0, 1, 1.001, 2],
  );
});

test('a save refused for want of a key offers to erase everything', async (t) => {
  await demo.delete('/api/signature');
  const page = await browser.open(t, demo, '/signature');
  await page.locator('#sig-empty').waitFor();
  await page.route('/api/signature', (route) =>
    route.request().method() === 'POST'
      ? route.fulfill({ status: 503, json: { error: 'no_key', message: 'Rien n’a été enregistré.' } })
      : route.continue(),
  );
  await drawLoop(page);
  await page.locator('#sig-save').click();
  await page.locator('#sig-msg', { hasText: 'Rien n’a été enregistré.' }).waitFor();
  assert.equal(await page.locator('#sig-delete').isVisible(), true);
  await page.locator('#sig-delete').click();
  await page.locator('#sig-msg', { hasText: 'Tout a été supprimé.' }).waitFor();
  assert.equal(await page.locator('#sig-delete').isHidden(), true);
});
