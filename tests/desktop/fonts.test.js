// Every character that the pages may put on screen has a glyph in a font that the package depends on: the window draws
// with whatever fontconfig finds, and a student's machine has only what the package brought. Characters are taken
// wherever they are written in the pages, their scripts and the style sheet, as text, as a script's escape or as an
// HTML character reference.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, extname, join } from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { builtProgram } from '../support/host.js';
import { projectPath } from '../support/program.js';
import { patienceMs } from '../support/until.js';

const run = promisify(execFile);

const shownFrom = ['templates', 'static', 'shell/page'];
const pageFiles = new Set(['.html', '.js', '.css']);
const fontFiles = new Set(['.ttf', '.otf', '.ttc']);
const namedReferences = {
  amp: '&',
  lt: '<',
  gt: '>',
  quot: '"',
  apos: "'",
  nbsp: '\u00a0',
  copy: '©',
  sum: '∑',
  times: '×',
};
// Marks that change how a neighbour is drawn, or nothing at all, and have no glyph of their own to look for.
const invisible = /[\p{Default_Ignorable_Code_Point}\p{Variation_Selector}]/u;

/** The packages that the built package names as its dependencies, as the packaging step is given them. */
function packageDependencies() {
  const settings = readFileSync(join(dirname(dirname(builtProgram('kova'))), 'CPackConfig.cmake'), 'utf8');
  const names = [...settings.matchAll(/^set\(CPACK_DEBIAN_PACKAGE_(?:DEPENDS|RECOMMENDS) "([^"]*)"\)$/gm)];
  return names.flatMap(([, list]) => list.split(',').map((name) => name.trim().split(/[\s(]/)[0])).filter(Boolean);
}

async function fontsOf(packageName) {
  const { stdout } = await run('dpkg-query', ['-L', packageName], { timeout: patienceMs }).catch(() => ({
    stdout: '',
  }));
  return stdout.split('\n').filter((path) => fontFiles.has(extname(path).toLowerCase()));
}

/** The text of a page's file with its escapes and references written out, so that what they stand for is seen. */
function shownText(path, text) {
  const fromCodePoint = (digits, base) => String.fromCodePoint(Number.parseInt(digits, base));
  let shown = text
    .replaceAll(/&#x([0-9a-f]+);/gi, (_, digits) => fromCodePoint(digits, 16))
    .replaceAll(/&#([0-9]+);/g, (_, digits) => fromCodePoint(digits, 10))
    .replaceAll(/&([a-z]+);/gi, (reference, name) => {
      assert.ok(Object.hasOwn(namedReferences, name), `${path}: ${reference} is not known here`);
      return namedReferences[name];
    });
  if (extname(path) === '.js') {
    shown = shown
      .replaceAll(/\\u\{([0-9a-f]+)\}/gi, (_, digits) => fromCodePoint(digits, 16))
      .replaceAll(/\\u([0-9a-f]{4})/gi, (_, digits) => fromCodePoint(digits, 16));
  }
  return shown;
}

/** Each character beyond ASCII, with the first file that has it. */
function pageCharacters() {
  const found = new Map();
  for (const folder of shownFrom) {
    for (const name of readdirSync(projectPath(folder), { recursive: true })) {
      if (!pageFiles.has(extname(name))) continue;
      const path = join(folder, name);
      for (const character of shownText(path, readFileSync(projectPath(path), 'utf8'))) {
        if (character.codePointAt(0) > 0x7f && !invisible.test(character) && !found.has(character)) {
          found.set(character, path);
        }
      }
    }
  }
  return found;
}

async function fontsWith(character) {
  const charset = character.codePointAt(0).toString(16);
  const { stdout } = await run('fc-list', [`:charset=${charset}`, 'file'], { timeout: patienceMs });
  return stdout.split('\n').map((line) => line.replace(/:\s*$/, ''));
}

test('every character of the pages has a glyph in the fonts that the package depends on', async () => {
  const fonts = new Set();
  for (const name of packageDependencies().filter((name) => name.startsWith('fonts-'))) {
    const files = await fontsOf(name);
    assert.ok(files.length > 0, `${name} holds no font here: scripts/setup installs it`);
    for (const file of files) fonts.add(file);
  }

  const characters = pageCharacters();
  // The medals of the podium, for one, must be among them: the test would see nothing if it read nothing.
  assert.ok(characters.has('🥇') && characters.has('é'));
  const missing = [];
  for (const [character, path] of characters) {
    const drawn = (await fontsWith(character)).some((file) => fonts.has(file));
    if (!drawn) missing.push(`${character} (U+${character.codePointAt(0).toString(16).toUpperCase()}) in ${path}`);
  }
  assert.deepEqual(missing, []);
});
