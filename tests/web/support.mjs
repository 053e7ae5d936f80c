// What the page's tests share: the browser, the page served on 127.0.0.1 or
// opened from disk, a fixed clock, kelpo-dive and the native replay.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

import { startServer } from '../../web/tools/serve.mjs';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = process.env.KELPO_WEB_DIR ?? join(root, 'build/web');
export const diveTool = process.env.KELPO_DIVE ?? join(root, 'build/native/cli/kelpo-dive');
export const replayTool = process.env.KELPO_REPLAY ?? join(dirname(diveTool), '../tests/web/kelpo-replay');
export const fileUrl = pathToFileURL(join(webDir, 'kelpo.html')).href;
// The page's script modules, from their one list.
export const scriptModules = JSON.parse(readFileSync(join(root, 'web/page/modules.json'), 'utf8')).scripts;

export function chromiumPath() {
  if (process.env.KELPO_CHROMIUM) return process.env.KELPO_CHROMIUM;
  if (existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

export async function launch() {
  return chromium.launch({ executablePath: chromiumPath(), args: ['--disable-gpu', '--no-first-run'] });
}

// The page on 127.0.0.1 and from disk: every test that can runs on both.
export async function serve() {
  const { server, url } = await startServer(webDir);
  return { url, close: () => new Promise((done) => server.close(done)) };
}

// One browser and one server for a test file: started before its tests,
// closed after them. `targets` names the page served and the page from disk,
// for the tests that run on both.
export function useBrowserAndServer() {
  const session = {
    targets: [
      ['served', () => session.server.url],
      ['from disk', () => fileUrl],
    ],
  };
  before(async () => {
    session.browser = await launch();
    session.server = await serve();
  });
  after(async () => {
    await session.server?.close();
    await session.browser?.close();
  });
  return session;
}

// A fresh context, its clock fixed at `seconds`, on the page at `url`.
export async function openPage(browser, url, { seconds = 1000, viewport, hasTouch, context: existing } = {}) {
  const context =
    existing ??
    (await browser.newContext({
      viewport: viewport ?? { width: 1280, height: 900 },
      hasTouch,
      acceptDownloads: true,
    }));
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.clock.setFixedTime(seconds * 1000);
  await page.goto(url);
  await page.waitForSelector('html[data-ready]');
  return { context, page, errors };
}

export async function setClock(page, seconds) {
  await page.clock.setFixedTime(seconds * 1000);
}

export const read = {
  phrases: (page) => page.$$eval('#phrases li', (items) => items.map((li) => li.textContent)),
  output: (page) => page.$eval('#output', (box) => box.value),
  input: (page) => page.$eval('#phrase-input', (box) => box.value),
  settings: (page) => page.$$eval('#width, #height, #breakage', (boxes) => boxes.map((b) => b.value)),
  warning: (page) => page.$eval('#warning', (d) => (d.open ? d.querySelector('#warning-text').textContent : null)),
  focus: (page) => page.evaluate(() => document.activeElement?.id ?? null),
};

// Puts a text in a box as a paste does: whole, whatever it holds (typing
// takes only digits in a number box).
export async function paste(page, selector, text) {
  await page.$eval(
    selector,
    (box, value) => {
      box.focus();
      box.setRangeText(value, 0, box.value.length, 'end');
      box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));
    },
    text,
  );
}

export async function setSettings(page, [width, height, breakage]) {
  await paste(page, '#width', width);
  await paste(page, '#height', height);
  await paste(page, '#breakage', breakage);
}

// Replaces the list (through the page's own Enter), last phrase first so the
// list ends up in the given order. Warnings on the way are closed.
export async function setPhrases(page, phrases) {
  await page.click('#clear');
  for (const phrase of [...phrases].reverse()) {
    await page.fill('#phrase-input', phrase);
    await page.press('#phrase-input', 'Enter');
    if ((await read.warning(page)) !== null) await page.click('#warning-ok');
  }
}

// Puts a list in place at once, for lists too long to type (the clear
// button, then the items written to storage and the page reloaded).
export async function loadPhrases(page, phrases) {
  await page.evaluate((list) => {
    const boxes = document.querySelectorAll('#settings input');
    const settings = Object.fromEntries([...boxes].map((box) => [box.id, box.value]));
    localStorage.setItem('kelpo.form', JSON.stringify({ version: 2, settings, phrases: list }));
  }, phrases);
  await page.reload();
  await page.waitForSelector('html[data-ready]');
}

// Waits until the link and the command line are those of the dive on show.
export async function shareReady(page) {
  await page.waitForSelector('#share:not([hidden]):not([aria-busy])', { state: 'attached' });
}

export async function start(page) {
  await page.click('#start');
  return read.warning(page);
}

// The bytes of a download started by clicking `selector`.
export async function download(page, selector) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  const path = await file.path();
  return { name: file.suggestedFilename(), bytes: readFileSync(path) };
}

// kelpo-dive's standard output and status.
export function kelpoDive(args, { encoding = 'cp932' } = {}) {
  const run = spawnSync(diveTool, ['--encoding', encoding, ...args], { maxBuffer: 1 << 24 });
  return { status: run.status, out: run.stdout, err: run.stderr };
}

// The engine's warning for these arguments: kelpo's own text in kelpo-dive's
// line, before what it adds in brackets.
export function engineWarning(args) {
  const run = kelpoDive(args, { encoding: 'utf-8' });
  assert.equal(run.status, 1, `kelpo-dive ${args.join(' ')} should warn`);
  const line = run.err.toString('utf8');
  const warning = /^kelpo-dive: (.*?)(?: \(.*\))?\n$/.exec(line);
  assert.ok(warning, line);
  return warning[1];
}

// The last dive of a history of starts, replayed on the native engine.
export function replay(starts) {
  const field = (text) => {
    const bytes = Buffer.from(String(text), 'utf8');
    return Buffer.concat([Buffer.from(`${bytes.length}\n`), bytes, Buffer.from('\n')]);
  };
  const parts = [];
  for (const s of starts) {
    const settings = Object.entries(s).filter(([key]) => key !== 'time' && key !== 'phrases');
    parts.push(field(s.time), field(settings.length));
    for (const [name, text] of settings) parts.push(field(name), field(text));
    parts.push(field(s.phrases.length));
    for (const p of s.phrases) parts.push(field(p));
  }
  const run = spawnSync(replayTool, [], { input: Buffer.concat(parts), maxBuffer: 1 << 24 });
  if (run.status !== 0) throw new Error(`kelpo-replay: status ${run.status} ${run.stderr}`);
  return run.stdout;
}

// How Chromium reads code page 932 bytes (its decoder is Windows' own).
export function decodeInPage(page, bytes) {
  return page.evaluate((list) => new TextDecoder('shift_jis').decode(new Uint8Array(list)), [...bytes]);
}
