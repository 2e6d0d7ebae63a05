// The conversion engine that turns a workbook into a PDF, with real LibreOffice. Like the real service, it takes one
// file in the multipart field "files" and wants its bearer token.
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { answer, demand } from './web/answers.js';
import { openSite } from './web/site.js';
import { randomToken } from './web/tickets.js';

const run = promisify(execFile);
const conversionTimeoutMs = 120_000;

export const conversion = openSite('convert');
const token = randomToken();
conversion.environment = { SHEET_ENGINE_URL: conversion.origin, SHEET_ENGINE_TOKEN: token };

/** The parts of a multipart body: { name, filename, type, content }. */
function multipartParts(body, contentType) {
  const [, boundary] = demand(
    /boundary=("?)([^";]+)\1/.exec(contentType ?? '')?.slice(1),
    'multipart boundary missing',
  );
  const delimiter = Buffer.from(`--${boundary}`);
  const parts = [];
  let start = body.indexOf(delimiter);
  while (start >= 0) {
    const next = body.indexOf(delimiter, start + delimiter.length);
    if (next < 0) break;
    const part = body.subarray(start + delimiter.length + 2, next - 2);
    const headerEnd = part.indexOf('\r\n\r\n');
    const head = part.subarray(0, headerEnd).toString();
    parts.push({
      name: /name="([^"]*)"/.exec(head)?.[1],
      filename: /filename="([^"]*)"/.exec(head)?.[1],
      type: /content-type:\s*([^\r\n]+)/i.exec(head)?.[1],
      content: part.subarray(headerEnd + 4),
    });
    start = next;
  }
  return parts;
}

async function toPdf(workbook) {
  const folder = mkdtempSync(join(tmpdir(), 'kova-convert-'));
  try {
    writeFileSync(join(folder, 'feuille.xlsx'), workbook);
    const profile = `-env:UserInstallation=file://${join(folder, 'profile')}`;
    await run(
      'soffice',
      [profile, '--headless', '--convert-to', 'pdf', '--outdir', folder, join(folder, 'feuille.xlsx')],
      {
        env: { ...process.env, HOME: folder },
        timeout: conversionTimeoutMs,
      },
    );
    return readFileSync(join(folder, 'feuille.pdf'));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

conversion.post('/forms/libreoffice/convert', async ({ headers, body }) => {
  demand(headers.authorization === `Bearer ${token}`, 'bearer token required', 401);
  const files = multipartParts(body, headers['content-type']).filter(({ name }) => name === 'files');
  demand(files.length === 1 && files[0].filename?.endsWith('.xlsx'), 'one workbook in "files" expected');
  return answer(await toPdf(files[0].content), 'application/pdf');
});
