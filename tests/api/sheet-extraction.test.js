// The child that reads a sheet's PDF: `kova --extract-sheet` or `kova-host --extract-sheet`, PDF in, text out.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { buffer } from 'node:stream/consumers';
import { test } from 'node:test';
import { sheetPdf } from '../../tools/school/sheets.js';
import { accounts } from '../../tools/school/world/people.js';
import { convertWithLibreOffice, encryptPdf } from '../support/documents.js';
import { builtProgram, neutralEnvironment } from '../support/host.js';

async function extract(pdf, program = 'kova-host') {
  const child = spawn(builtProgram(program), ['--extract-sheet'], {
    env: neutralEnvironment(),
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  const ended = new Promise((resolve) => child.on('close', resolve));
  child.stdin.on('error', () => {});
  child.stdin.end(pdf);
  const text = (await buffer(child.stdout)).toString();
  return { code: await ended, text };
}

// A build for the thread sanitizer has no desktop program.
const programs = ['kova-host', 'kova'].filter((program) => existsSync(builtProgram(program)));

test("the stand-in's own sheet reads line by line, with a TAB between columns, in both programs", async () => {
  assert.ok(programs.includes('kova-host'));
  for (const program of programs) {
    const { code, text } = await extract(sheetPdf(accounts.demo), program);
    assert.equal(code, 0, program);
    const lines = text.split('\n');
    assert.equal(lines[0], "FEUILLE D'ÉMARGEMENT");
    assert.ok(lines.includes('NOM\tLE GUÉRIN'), text);
    assert.ok(lines.includes('Probabilités et statistiques\tMAT110'), text);
    assert.ok(!text.endsWith('\n'));
  }
});

test('a sheet that LibreOffice wrote with embedded fonts reads the same way', async () => {
  const lines = ['FORMATION\tFISE A2', 'NOM\tLE GUÉRIN', 'UE\tCODE UE', 'Électronique numérique\tELE110'];
  // An empty column keeps the columns apart, as on a sheet.
  const table = lines.map((line) => line.replace('\t', '\t\t')).join('\n');
  const pdf = await convertWithLibreOffice('sheet.csv', table, 'pdf', ['--infilter=CSV:9,34,76']);
  assert.match(pdf.toString('latin1'), /FontFile2/, 'the fonts are embedded');
  const { code, text } = await extract(pdf);
  assert.equal(code, 0);
  for (const line of lines) assert.ok(text.split('\n').includes(line), text);
});

test('a document that gives no text makes the child fail, writing nothing', async () => {
  const pdf = sheetPdf(accounts.demo);
  const broken = [
    Buffer.from('not a pdf at all'),
    pdf.subarray(0, pdf.length / 3),
    await encryptPdf(pdf),
    Buffer.alloc(0),
  ];
  for (const document of broken) assert.deepEqual(await extract(document), { code: 1, text: '' });
});
