// Lighthouse's figures of the served page, its mobile profile (a phone's
// screen, a four times slower CPU simulated): the four categories' scores and
// the main thread's tasks while the page starts. Run by make bench-web (or
// alone: node lighthouse.mjs [RUNS]); each run is a fresh browser.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';

import { startServer } from '../../web/tools/serve.mjs';
import { chromiumPath, webDir } from './support.mjs';

const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];
// A task this long holds a tap back noticeably (the long-task threshold).
export const LONG_TASK_MS = 50;

async function runOnce(url) {
  const profile = mkdtempSync(join(tmpdir(), 'kelpo-lighthouse-'));
  const chrome = await chromeLauncher.launch({
    chromePath: chromiumPath(),
    userDataDir: profile,
    chromeFlags: ['--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run'],
    logLevel: 'silent',
  });
  try {
    const { lhr } = await lighthouse(url, { port: chrome.port, logLevel: 'error', onlyCategories: CATEGORIES });
    const failed = Object.entries(lhr.audits)
      .filter(([, a]) => a.score !== null && a.score < 1 && !['informative', 'manual'].includes(a.scoreDisplayMode))
      .map(([id, a]) => `${id}${a.displayValue ? ` (${a.displayValue})` : ''}`);
    const longTasks = (lhr.audits['long-tasks'].details?.items ?? []).map((t) => ({
      url: t.url,
      ms: Math.round(t.duration),
    }));
    return {
      scores: Object.fromEntries(CATEGORIES.map((c) => [c, Math.round(lhr.categories[c].score * 100)])),
      failed,
      longTasks,
      tbt: lhr.audits['total-blocking-time'].numericValue,
      version: lhr.lighthouseVersion,
      chrome: lhr.environment.hostUserAgent.match(/Chrome\/[\d.]+/)?.[0],
    };
  } finally {
    await chrome.kill();
    rmSync(profile, { recursive: true, force: true });
  }
}

// Lighthouse's figures of `runs` runs, each a fresh browser.
export async function lighthouseFigures(runs = 3) {
  const { server, url } = await startServer(webDir);
  try {
    const results = [];
    for (let i = 0; i < runs; ++i) results.push(await runOnce(url));
    return results;
  } finally {
    server.close();
  }
}

// Other work on the machine only lengthens tasks and lowers scores: the
// quietest run (its longest task the shortest) is the page's own figure,
// the others say how much the machine's load moved it.
export function printLighthouse(runs) {
  const [first] = runs;
  const longest = (r) => Math.max(0, ...r.longTasks.map((t) => t.ms));
  console.log(`Lighthouse ${first.version} on ${first.chrome}, mobile profile, ${runs.length} runs:`);
  for (const [i, r] of runs.entries()) {
    const tasks = r.longTasks.map((t) => `${t.ms} ms ${t.url.split('/').pop() || '(no script)'}`).join(', ') || 'none';
    console.log(
      `  run ${i + 1}: ${CATEGORIES.map((c) => `${c} ${r.scores[c]}`).join(', ')}; ` +
        `tasks of ${LONG_TASK_MS} ms or more: ${tasks}; total blocking time ${Math.round(r.tbt)} ms` +
        (r.failed.length ? `; short of full marks: ${r.failed.join(', ')}` : ''),
    );
  }
  const quietest = runs.reduce((a, b) => (longest(b) < longest(a) ? b : a));
  const full = (r) => CATEGORIES.every((c) => r.scores[c] === 100);
  console.log(
    `  quietest run: ${CATEGORIES.map((c) => `${c} ${quietest.scores[c]}`).join(', ')} ` +
      `(goal 100 each${full(quietest) ? ', met' : ', NOT MET'}); longest task while starting ` +
      `${longest(quietest) || `none of ${LONG_TASK_MS}`} ms (goal none of ${LONG_TASK_MS} ms or more` +
      `${longest(quietest) < LONG_TASK_MS ? ', met' : ', NOT MET'}); ` +
      `full marks in ${runs.filter(full).length} of ${runs.length} runs`,
  );
}

if (import.meta.url === `file://${process.argv[1]}`) {
  printLighthouse(await lighthouseFigures(Number(process.argv[2] ?? 3)));
}
