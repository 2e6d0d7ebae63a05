// Documents made by programs that KOVA did not write, for its readers to read.
import { execFile } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { temporaryFolder } from './program.js';

const run = promisify(execFile);
const conversionTimeoutMs = 120_000;

/**
 * Converts a file with LibreOffice, in a profile of its own: `convert('sheet.csv', bytes, 'pdf')`. The format may name
 * a filter and its options after a colon.
 */
export async function convertWithLibreOffice(name, bytes, format, filter = []) {
  const folder = temporaryFolder();
  writeFileSync(join(folder, name), bytes);
  const profile = `-env:UserInstallation=file://${join(folder, 'profile')}`;
  await run(
    'soffice',
    [profile, '--headless', ...filter, '--convert-to', format, '--outdir', folder, join(folder, name)],
    {
      env: { ...process.env, HOME: folder },
      timeout: conversionTimeoutMs,
    },
  );
  return readFileSync(join(folder, name.replace(/\.[^.]+$/, `.${format.split(':')[0]}`)));
}

/** The text that Poppler's own tool reads in a PDF, with its layout. */
export async function pdfText(pdf) {
  const file = join(temporaryFolder(), 'document.pdf');
  writeFileSync(file, pdf);
  return (await run('pdftotext', ['-layout', file, '-'])).stdout;
}

/** What `qpdf --check` says of a PDF; it throws when the document is broken. */
export async function checkPdf(pdf) {
  const file = join(temporaryFolder(), 'document.pdf');
  writeFileSync(file, pdf);
  return (await run('qpdf', ['--check', file])).stdout;
}

/** A copy of a PDF that opens only with a password. */
export async function encryptPdf(pdf) {
  const folder = temporaryFolder();
  writeFileSync(join(folder, 'plain.pdf'), pdf);
  await run('qpdf', [
    '--encrypt',
    'secret',
    'owner',
    '256',
    '--',
    join(folder, 'plain.pdf'),
    join(folder, 'locked.pdf'),
  ]);
  return readFileSync(join(folder, 'locked.pdf'));
}

/** One entry of a ZIP archive, as Info-ZIP's own tool reads it; null when there is no such entry. */
export async function zipEntry(archive, name) {
  const file = join(temporaryFolder(), 'archive.zip');
  writeFileSync(file, archive);
  try {
    return (await run('unzip', ['-p', file, name], { encoding: 'buffer', maxBuffer: 64 << 20 })).stdout;
  } catch {
    return null;
  }
}
