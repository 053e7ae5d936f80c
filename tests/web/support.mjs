// What the page's tests share: the browser (browser.mjs, of the engine
// KELPO_BROWSER names), the page served on 127.0.0.1 or opened from disk, a
// fixed clock, kelpo-dive and the native replay.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { after, afterEach, before } from 'node:test';
import { chromium } from 'playwright-core';

import { loadEngine } from '../../web/page/engine.js';
import { startServer } from '../../web/tools/serve.mjs';
import { launchBrowser } from './browser.mjs';
import { launchOptions } from './drivers/chromium.mjs';

export { engine } from './browser.mjs';
// Chromium itself through playwright-core, for the figures' tools
// (bench-web.mjs and what it runs), which measure in Chromium only.
export { chromiumPath } from './drivers/chromium.mjs';
export const launch = () => chromium.launch(launchOptions());

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = process.env.KELPO_WEB_DIR ?? join(root, 'build/web');
export const diveTool = process.env.KELPO_DIVE ?? join(root, 'build/native/cli/kelpo-dive');
export const replayTool = process.env.KELPO_REPLAY ?? join(dirname(diveTool), '../tests/web/kelpo-replay');
export const fileUrl = pathToFileURL(join(webDir, 'kelpo.html')).href;
// The page's script modules, from their one list.
export const scriptModules = JSON.parse(readFileSync(join(root, 'web/page/modules.json'), 'utf8')).scripts;

// The page on 127.0.0.1 and from disk: every test that can runs on both.
export async function serve() {
  const { server, url } = await startServer(webDir);
  return {
    url,
    server,
    close: () => {
      server.closeAllConnections();
      return new Promise((done) => server.close(done));
    },
  };
}

// A server in front of the page's at `target`, for the tests that need a
// file held back or refused in any engine: hold(path) gives null to pass the
// request on, a promise to pass it on once that settles, or a status to
// answer with.
export async function serveThrough(target, hold) {
  const server = createServer(async (request, response) => {
    const held = hold(new URL(request.url, target).pathname);
    if (typeof held === 'number') return response.writeHead(held).end();
    await held;
    let upstream, body;
    try {
      upstream = await fetch(new URL(request.url, target));
      body = Buffer.from(await upstream.arrayBuffer());
    } catch {
      // The page's server closed under a request (the network gone): so is
      // this one's answer.
      return response.destroy();
    }
    const headers = Object.fromEntries(
      [...upstream.headers].filter(
        ([name]) => !/^(content-length|content-encoding|transfer-encoding|connection)$/.test(name),
      ),
    );
    response.writeHead(upstream.status, headers).end(body);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => {
      server.closeAllConnections();
      return new Promise((done) => server.close(done));
    },
  };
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
    session.browser = await launchBrowser();
    session.server = await serve();
  });
  afterEach(() => session.browser?.closeContexts());
  after(async () => {
    await session.server?.close();
    await session.browser?.close();
  });
  return session;
}

// A fresh context (or `context`), a page in it on `url`, its clock fixed at
// `seconds`. `touch` where the engine's driver emulates a touch screen.
export async function openPage(browser, url, { seconds = 1000, viewport, touch, context: existing } = {}) {
  const context = existing ?? (await browser.newContext({ viewport, touch }));
  const page = await context.newPage();
  await page.goto(url);
  await page.setClock(seconds);
  return { context, page, errors: () => page.errors() };
}

export async function setClock(page, seconds) {
  await page.setClock(seconds);
}

// The engine's settings table, [{name, minimum, maximum, initial, warning}],
// read from the page's own module: what a test does not name comes from it.
export const settingRules = await (async () => {
  const module = join(webDir, 'kelpo.wasm');
  let bytes;
  try {
    bytes = readFileSync(module);
  } catch (error) {
    throw new Error(`the page's module ${module} cannot be read (${error.code}): build the page first, make web`, {
      cause: error,
    });
  }
  return (await loadEngine(bytes)).settingRules();
})();
export const settingNames = settingRules.map((rule) => rule.name);

// Every setting's text by name: its initial value, but the named ones as
// given (an unknown name throws), as a start, a form or the boxes hold them.
export function settingsWith(named = {}) {
  for (const name of Object.keys(named)) {
    if (!settingNames.includes(name)) throw new Error(`no setting ${name}`);
  }
  return Object.fromEntries(settingRules.map(({ name, initial }) => [name, String(named[name] ?? initial)]));
}

// A start's settings by name: all but its time and phrases.
export function settingsOf(start) {
  return Object.fromEntries(Object.entries(start).filter(([key]) => key !== 'time' && key !== 'phrases'));
}

// kelpo-dive's options for settings by name: --name=text each.
export function settingArgs(named) {
  return Object.entries(named).map(([name, text]) => `--${name}=${text}`);
}

export const read = {
  // Only the rows around the view are in the document: a list read whole
  // must have all of them there.
  phrases: async (page) => {
    const [texts, size] = await page.$$eval('#phrases li', (items) => [
      items.map((li) => li.textContent),
      Number(items[0]?.getAttribute('aria-setsize') ?? 0),
    ]);
    assert.equal(texts.length, size, 'the whole list in the document');
    return texts;
  },
  output: (page) => page.value('#output'),
  input: (page) => page.value('#phrase-input'),
  // Every number box's text, by its setting's name.
  settings: (page) =>
    page.$$eval('#settings input', (boxes) => Object.fromEntries(boxes.map((box) => [box.id, box.value]))),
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

// Pastes every setting's text into its box: the named ones as given, the
// rest their initial value (settingsWith).
export async function setSettings(page, named) {
  for (const [name, text] of Object.entries(settingsWith(named))) await paste(page, `#${name}`, text);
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
}

// Fills the origin's storage under the keys PREFIX + N (N from `from` on),
// each item halved in turn until not one more character fits; the keys.
export const fillStorage = (page, prefix, from = 0) =>
  page.evaluate(
    ([p, n]) => {
      const keys = [];
      for (let size = 1 << 20; size >= 1;) {
        try {
          localStorage.setItem(p + n, 'x'.repeat(size));
          keys.push(p + n);
          n += 1;
        } catch {
          size >>= 1;
        }
      }
      return keys;
    },
    [prefix, from],
  );
// Waits until the link and the command line are those of the dive on show.
export async function shareReady(page) {
  await page.waitForSelector('#share:not([hidden]):not([aria-busy])');
}

export async function start(page) {
  await page.click('#start');
  return read.warning(page);
}

// The name and bytes of the file a click on `selector` saves.
export function download(page, selector) {
  return page.download(selector);
}

// kelpo-dive's standard output and status.
export function kelpoDive(args, { encoding = 'cp932' } = {}) {
  const run = spawnSync(diveTool, ['--encoding', encoding, ...args], { maxBuffer: 1 << 24 });
  if (run.error) throw new Error(`cannot run ${diveTool}: ${run.error.message}; build it with make native`);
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
  if (run.error) {
    throw new Error(`kelpo-replay: cannot run ${replayTool}: ${run.error.message}; build it with make native`);
  }
  if (run.status !== 0) {
    const how = run.signal ? `signal ${run.signal}` : `status ${run.status}`;
    throw new Error(`kelpo-replay: ${how}: ${run.stderr}`);
  }
  return run.stdout;
}

// How the browser reads code page 932 bytes (each engine's decoder is
// Windows' own).
export function decodeInPage(page, bytes) {
  return page.evaluate((list) => new TextDecoder('shift_jis').decode(new Uint8Array(list)), [...bytes]);
}
