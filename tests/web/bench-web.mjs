// Figures of the page (make bench-web): sizes, the worst-case dive in
// Chromium against native kelpo-dive, the time from navigation to the
// first possible start against a blank page (in Chromium, then in each of
// the three engines, start-ratio.mjs), the main thread's longest
// tasks while the page starts, and Lighthouse's scores. Both sides of each comparison
// run in the same session, alternating, and the ratio is what counts.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { startServer } from '../../web/tools/serve.mjs';
import { ICONS } from '../../web/tools/make-icons.mjs';
import { MANIFEST, SERVICE_WORKER } from '../../web/tools/installable.mjs';
import { lighthouseFigures, printLighthouse } from './lighthouse.mjs';
import { printStartupTasks, startupTasks } from './startup-tasks.mjs';
import { diveTool, fileUrl, launch, root, webDir } from './support.mjs';

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 7);
const RUNS = Number(process.env.BENCH_RUNS ?? 20); // worst-case runs per round, chained
const LOADS = Number(process.env.BENCH_LOADS ?? 15);
const LATENCY = Number(process.env.BENCH_LATENCY ?? 100); // ms a round trip, for the slow-network figure
const LIGHTHOUSE_RUNS = Number(process.env.BENCH_LIGHTHOUSE_RUNS ?? 5);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fastest = (xs) => Math.min(...xs);
const kib = (n) => `${(n / 1024).toFixed(1)} KiB (${n.toLocaleString('en')} bytes)`;

// ---- sizes
const files = ['index.html', 'kelpo-page.js', 'kelpo.css', 'kelpo.wasm', MANIFEST, SERVICE_WORKER];
const icons = ICONS.map((icon) => icon.name);
const moduleSize = readFileSync(join(webDir, 'kelpo.wasm')).length;
const gzippedSize = (list) =>
  list.reduce((sum, f) => sum + gzipSync(readFileSync(join(webDir, f)), { level: 9 }).length, 0);
const inlined = readFileSync(join(webDir, 'kelpo.html'));
console.log(`module: ${kib(moduleSize)} (goal at most 32 KiB)`);
console.log(`served page, each file gzipped (${files.join(', ')}): ${kib(gzippedSize(files))} (goal at most 64 KiB)`);
console.log(
  `icons (${icons.join(', ')}): ${kib(icons.reduce((n, f) => n + readFileSync(join(webDir, f)).length, 0))}, ` +
    `gzipped ${kib(gzippedSize(icons))}`,
);
console.log(`kelpo.html: ${kib(inlined.length)}, gzipped ${kib(gzipSync(inlined, { level: 9 }).length)}`);

// ---- the worst case: 256 empty phrases, 100 x 30 x 9, RUNS presses in a row
const empties = Array.from({ length: 256 }, () => '');
function nativeRound() {
  const args = [
    '--seed',
    '1',
    '--count',
    String(RUNS),
    '--width',
    '100',
    '--height',
    '30',
    '--breakage',
    '9',
    '--encoding',
    'cp932',
    '--',
    ...empties,
  ];
  const begin = process.hrtime.bigint();
  const run = spawnSync(diveTool, args, { maxBuffer: 1 << 26 });
  const ms = Number(process.hrtime.bigint() - begin) / 1e6;
  if (run.status !== 0) throw new Error(`kelpo-dive: ${run.stderr}`);
  return { ms, out: run.stdout };
}

const browser = await launch();
const { server, url } = await startServer(webDir);
// The page runs its modules as one script; the engine's own module is taken
// from the sources, so no service worker may answer for it.
const page = await (await browser.newContext({ serviceWorkers: 'block' })).newPage();
await page.route('**/engine.js', (route) =>
  route.fulfill({ path: join(root, 'web/page/engine.js'), contentType: 'text/javascript' }),
);
await page.goto(url);
await page.waitForSelector('html[data-ready]');

async function browserRound() {
  return page.evaluate(
    async ({ runs, empties: phrases }) => {
      // A fresh instance each round, as kelpo-dive is a fresh process.
      const { loadEngine } = await import('./engine.js');
      const engine = await loadEngine(new URL('kelpo.wasm', location.href));
      const begin = performance.now();
      const texts = [];
      for (let i = 0; i < runs; ++i) {
        texts.push(engine.run({ time: 1, width: '100', height: '30', breakage: '9', phrases }).text);
      }
      return { ms: performance.now() - begin, text: texts.join('\r\n') };
    },
    { runs: RUNS, empties },
  );
}

const native = [];
const chromium = [];
for (let round = 0; round < ROUNDS; ++round) {
  const n = nativeRound();
  const b = await browserRound();
  const nativeText = new TextDecoder('shift_jis').decode(n.out);
  if (round === 0 && nativeText !== b.text) throw new Error('the browser and kelpo-dive disagree');
  native.push(n.ms / RUNS);
  chromium.push(b.ms / RUNS);
}
console.log(
  `worst case per run, fastest of ${ROUNDS} rounds of ${RUNS} runs: ` +
    `Chromium ${fastest(chromium).toFixed(2)} ms, native kelpo-dive ${fastest(native).toFixed(2)} ms ` +
    `(whole process, start-up shared by the ${RUNS} runs): ` +
    `ratio ${(fastest(chromium) / fastest(native)).toFixed(2)} (goal at most 2)`,
);

// ---- navigation to the first possible start, against a blank page
const blankDir = mkdtempSync(join(tmpdir(), 'kelpo-blank-'));
writeFileSync(join(blankDir, 'index.html'), '<!DOCTYPE html><html lang="ja"><title>blank</title></html>');
const blank = await startServer(blankDir);
// When the tab could first start a dive (the page's own mark), or, for a
// page without one, when its load ended.
async function readyTime(tab, ready) {
  if (ready) {
    await tab.waitForSelector('html[data-ready]');
    return tab.evaluate(() => performance.getEntriesByName('kelpo-ready')[0].startTime);
  }
  return tab.evaluate(async () => {
    await new Promise((done) => (document.readyState === 'complete' ? done() : addEventListener('load', done)));
    await new Promise((done) => setTimeout(done, 0));
    return performance.getEntriesByType('navigation')[0].loadEventEnd;
  });
}
async function loadTime(target, ready) {
  const context = await browser.newContext();
  const tab = await context.newPage();
  await tab.goto(target);
  const ms = await readyTime(tab, ready);
  await context.close();
  return ms;
}
// A repeat visit: a new tab in a context that has seen the page once (the
// served page then comes from its service worker's copy; the blank page from
// the HTTP cache, if at all).
async function warmContext(target, ready) {
  const context = await browser.newContext();
  const tab = await context.newPage();
  await tab.goto(target);
  if (ready) {
    await tab.waitForSelector('html[data-ready]');
    await tab.evaluate(async () => {
      await navigator.serviceWorker.ready;
      while (!navigator.serviceWorker.controller) await new Promise((done) => setTimeout(done, 20));
    });
  }
  await tab.close();
  return context;
}
async function repeatTime(context, target, ready, { latency = 0, worker = ready } = {}) {
  const tab = await context.newPage();
  if (latency) {
    const cdp = await context.newCDPSession(tab);
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false,
      latency,
      downloadThroughput: -1,
      uploadThroughput: -1,
    });
  }
  await tab.goto(target);
  const ms = await readyTime(tab, ready);
  const fromWorker = await tab.evaluate(() => Boolean(navigator.serviceWorker?.controller));
  await tab.close();
  if (worker && !fromWorker) throw new Error('the repeat visit was not served by the service worker');
  return ms;
}
// The page's markup and style alone, without its scripts: what laying out
// the form costs before any script runs.
const markupDir = mkdtempSync(join(tmpdir(), 'kelpo-markup-'));
// (shown as the page shows itself once its words are in).
writeFileSync(
  join(markupDir, 'index.html'),
  readFileSync(join(webDir, 'index.html'), 'utf8')
    .replace(/^<(script|link rel="(preload|manifest)")[^\n]*\n/gm, '')
    .replace('<html lang="ja">', '<html lang="ja" data-shown>'),
);
writeFileSync(join(markupDir, 'kelpo.css'), readFileSync(join(webDir, 'kelpo.css')));
const markup = await startServer(markupDir);
const warm = {
  served: await warmContext(url, true),
  blank: await warmContext(blank.url, false),
  markup: await warmContext(markup.url, false),
};
const times = { served: [], file: [], blank: [], servedAgain: [], blankAgain: [], markupAgain: [], slow: {} };
for (const name of ['served', 'servedAgain', 'blank', 'blankAgain']) times.slow[name] = [];
for (let i = 0; i < LOADS; ++i) {
  times.blank.push(await loadTime(blank.url, false));
  times.served.push(await loadTime(url, true));
  times.file.push(await loadTime(fileUrl, true));
  times.blankAgain.push(await repeatTime(warm.blank, blank.url, false));
  times.servedAgain.push(await repeatTime(warm.served, url, true));
  times.markupAgain.push(await repeatTime(warm.markup, markup.url, false));
  // The same with every round trip taking LATENCY ms; first visits in a fresh context.
  const fresh = { served: await browser.newContext(), blank: await browser.newContext() };
  times.slow.served.push(await repeatTime(fresh.served, url, true, { latency: LATENCY, worker: false }));
  times.slow.blank.push(await repeatTime(fresh.blank, blank.url, false, { latency: LATENCY }));
  await fresh.served.close();
  await fresh.blank.close();
  times.slow.blankAgain.push(await repeatTime(warm.blank, blank.url, false, { latency: LATENCY }));
  times.slow.servedAgain.push(await repeatTime(warm.served, url, true, { latency: LATENCY }));
}
const b = median(times.blank);
console.log(
  `navigation to the first possible start, medians of ${LOADS} loads each, fresh contexts: ` +
    `served ${median(times.served).toFixed(1)} ms, kelpo.html from disk ${median(times.file).toFixed(1)} ms, ` +
    `blank page (load event) ${b.toFixed(1)} ms: ratios ${(median(times.served) / b).toFixed(2)} and ` +
    `${(median(times.file) / b).toFixed(2)}`,
);
const again = median(times.servedAgain);
const blankAgain = median(times.blankAgain);
console.log(
  `the same on a repeat visit (a new tab, the page from its service worker's copy): ` +
    `served ${again.toFixed(1)} ms, blank page ${blankAgain.toFixed(1)} ms: ratio ${(again / blankAgain).toFixed(2)} ` +
    '(goal at most 1.5); ' +
    `the markup and style alone ${median(times.markupAgain).toFixed(1)} ms: ${(median(times.markupAgain) / blankAgain).toFixed(2)}`,
);
const slow = Object.fromEntries(Object.entries(times.slow).map(([name, list]) => [name, median(list)]));
console.log(
  `with ${LATENCY} ms a round trip: first visit served ${slow.served.toFixed(1)} ms, blank page ` +
    `${slow.blank.toFixed(1)} ms; repeat visit served ${slow.servedAgain.toFixed(1)} ms, blank page ` +
    `${slow.blankAgain.toFixed(1)} ms (revalidated, as the server says no-cache): ratios ` +
    `${(slow.served / slow.blank).toFixed(2)} and ${(slow.servedAgain / slow.blankAgain).toFixed(2)}`,
);
await warm.served.close();
await warm.blank.close();
await warm.markup.close();

blank.server.close();
markup.server.close();
server.close();
await browser.close();

// ---- the first possible start against a blank page in each engine the
// page's tests drive, each in a process of its own (the engine is picked as
// the tests' is, by KELPO_BROWSER)
for (const name of ['chromium', 'firefox', 'webkit']) {
  const run = spawnSync(process.execPath, [join(root, 'tests/web/start-ratio.mjs'), String(LOADS), webDir], {
    env: { ...process.env, KELPO_BROWSER: name },
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  if (run.status !== 0) throw new Error(`start-ratio.mjs in ${name} failed (${run.status ?? run.signal})`);
  process.stdout.write(run.stdout);
}

// ---- the start-up's tasks, and Lighthouse's mobile profile
printStartupTasks(await startupTasks(LOADS));
printLighthouse(await lighthouseFigures(LIGHTHOUSE_RUNS));
