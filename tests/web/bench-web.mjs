// Figures of the page (make bench-web): sizes, the worst-case dive in
// Chromium against native kelpo-dive, and the time from navigation to the
// first possible start against a blank page. Both sides of each comparison
// run in the same session, alternating, and the ratio is what counts.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { startServer } from '../../web/serve.mjs';
import { diveTool, fileUrl, launch, scriptModules, webDir } from './support.mjs';

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 7);
const RUNS = Number(process.env.BENCH_RUNS ?? 20);  // worst-case runs per round, chained
const LOADS = Number(process.env.BENCH_LOADS ?? 15);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fastest = (xs) => Math.min(...xs);
const kib = (n) => `${(n / 1024).toFixed(1)} KiB (${n.toLocaleString('en')} bytes)`;

// ---- sizes
const files = ['index.html', ...scriptModules, 'kelpo.css', 'kelpo.wasm'];
const moduleSize = readFileSync(join(webDir, 'kelpo.wasm')).length;
const gzipped = files.reduce((sum, f) => sum + gzipSync(readFileSync(join(webDir, f)), { level: 9 }).length, 0);
const inlined = readFileSync(join(webDir, 'kelpo.html'));
console.log(`module: ${kib(moduleSize)} (goal at most 32 KiB)`);
console.log(`served page, each file gzipped (${files.join(', ')}): ${kib(gzipped)} (goal at most 64 KiB)`);
console.log(`kelpo.html: ${kib(inlined.length)}, gzipped ${kib(gzipSync(inlined, { level: 9 }).length)}`);

// ---- the worst case: 256 empty phrases, 100 x 30 x 9, RUNS presses in a row
const empties = Array.from({ length: 256 }, () => '');
function nativeRound() {
  const args = ['--seed', '1', '--count', String(RUNS), '--width', '100', '--height', '30', '--breakage', '9',
    '--encoding', 'cp932', '--', ...empties];
  const begin = process.hrtime.bigint();
  const run = spawnSync(diveTool, args, { maxBuffer: 1 << 26 });
  const ms = Number(process.hrtime.bigint() - begin) / 1e6;
  if (run.status !== 0) throw new Error(`kelpo-dive: ${run.stderr}`);
  return { ms, out: run.stdout };
}

const browser = await launch();
const { server, url } = await startServer(webDir);
const page = await browser.newPage();
await page.goto(url);
await page.waitForSelector('html[data-ready]');

async function browserRound() {
  return page.evaluate(async ({ runs, empties: phrases }) => {
    // A fresh instance each round, as kelpo-dive is a fresh process.
    const { loadEngine } = await import('./engine.js');
    const engine = await loadEngine(new URL('kelpo.wasm', location.href));
    const begin = performance.now();
    const texts = [];
    for (let i = 0; i < runs; ++i) {
      texts.push(engine.run({ time: 1, width: '100', height: '30', breakage: '9', phrases }).text);
    }
    return { ms: performance.now() - begin, text: texts.join('\r\n') };
  }, { runs: RUNS, empties });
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
console.log(`worst case per run, fastest of ${ROUNDS} rounds of ${RUNS} runs: ` +
  `Chromium ${fastest(chromium).toFixed(2)} ms, native kelpo-dive ${fastest(native).toFixed(2)} ms ` +
  `(whole process, start-up shared by the ${RUNS} runs): ` +
  `ratio ${(fastest(chromium) / fastest(native)).toFixed(2)} (goal at most 2)`);

// ---- navigation to the first possible start, against a blank page
const blankDir = mkdtempSync(join(tmpdir(), 'kelpo-blank-'));
writeFileSync(join(blankDir, 'index.html'), '<!DOCTYPE html><html lang="ja"><title>blank</title></html>');
const blank = await startServer(blankDir);
async function loadTime(target, ready) {
  const context = await browser.newContext();
  const tab = await context.newPage();
  await tab.goto(target);
  const ms = ready
    ? (await tab.waitForSelector('html[data-ready]'), await tab.evaluate(() => performance.getEntriesByName('kelpo-ready')[0].startTime))
    : await tab.evaluate(async () => {
      await new Promise((done) => (document.readyState === 'complete' ? done() : addEventListener('load', done)));
      await new Promise((done) => setTimeout(done, 0));
      return performance.getEntriesByType('navigation')[0].loadEventEnd;
    });
  await context.close();
  return ms;
}
const times = { served: [], file: [], blank: [] };
for (let i = 0; i < LOADS; ++i) {
  times.blank.push(await loadTime(blank.url, false));
  times.served.push(await loadTime(url, true));
  times.file.push(await loadTime(fileUrl, true));
}
const b = median(times.blank);
console.log(`navigation to the first possible start, medians of ${LOADS} loads each, fresh contexts: ` +
  `served ${median(times.served).toFixed(1)} ms, kelpo.html from disk ${median(times.file).toFixed(1)} ms, ` +
  `blank page (load event) ${b.toFixed(1)} ms: ratios ${(median(times.served) / b).toFixed(2)} and ` +
  `${(median(times.file) / b).toFixed(2)}`);

blank.server.close();
server.close();
await browser.close();
