// The main thread's tasks while the page starts, from Chromium's trace of a
// first visit: each task's thread time, which other work on the machine
// does not lengthen as it does the wall time Lighthouse reads. Lighthouse's
// mobile profile counts a task four times as long as it took here, and
// names one of 50 ms or more; so every task here should stay under 12.5 ms.
// The navigation's commit is the browser's own (its documents and script
// contexts, for the driver's worlds too).
// Run by make bench-web (or alone: node startup-tasks.mjs [LOADS] [FOLDER]).
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { startServer } from '../../web/tools/serve.mjs';
import { launch, webDir } from './support.mjs';

export const SLOWDOWN = 4;
// A task's kind: the navigation's commit, or what took most of its time.
const LAYOUT = /^(Layout|UpdateLayoutTree)$/;
const PARSING = /^(ParseHTML|ParseAuthorStyleSheet)$/;

// The top-level tasks of one first visit: [{ms, kind}], longest first.
async function oneLoad(browser, url) {
  const context = await browser.newContext({
    serviceWorkers: 'block',
    viewport: { width: 412, height: 823 },
    deviceScaleFactor: 1.75,
    isMobile: true,
    hasTouch: true,
  });
  const page = await context.newPage();
  await page.goto('about:blank');
  const scratch = mkdtempSync(join(tmpdir(), 'kelpo-trace-'));
  const path = join(scratch, 'trace.json');
  await browser.startTracing(page, {
    path,
    categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'loading'],
  });
  await page.goto(url);
  // Waited for in one call: the driver's own scripts run in the page's thread too.
  await page.evaluate(
    () =>
      new Promise((done) => {
        const ready = () => document.documentElement.dataset.ready && done();
        new MutationObserver(ready).observe(document.documentElement, { attributes: true });
        ready();
      }),
  );
  // The service worker's registration and the last frames.
  await page.waitForTimeout(500);
  await browser.stopTracing();
  await context.close();
  const { traceEvents } = JSON.parse(readFileSync(path, 'utf8'));
  rmSync(scratch, { recursive: true, force: true });

  // The page's own thread: the one that parsed its document.
  const parsed = traceEvents.find((e) => e.name === 'ParseHTML' && e.args?.beginData?.url?.startsWith(url));
  if (!parsed) throw new Error('no parse of the page in the trace');
  const events = traceEvents.filter((e) => e.pid === parsed.pid && e.tid === parsed.tid && e.ph === 'X');
  const tasks = events.filter((e) => e.name === 'RunTask');
  const topLevel = tasks.filter(
    (t) => !tasks.some((p) => p !== t && p.ts <= t.ts && p.ts + p.dur >= t.ts + t.dur && p.dur > t.dur),
  );
  return topLevel
    .map((task) => {
      const inside = events.filter((e) => e.ts >= task.ts && e.ts + e.dur <= task.ts + task.dur);
      // The driver's scripts have no address.
      if (inside.some((e) => e.name === 'EvaluateScript' && !e.args?.data?.url)) return null;
      const time = (pattern) =>
        inside.filter((e) => pattern.test(e.name)).reduce((sum, e) => sum + (e.tdur ?? e.dur), 0);
      const all = task.tdur ?? task.dur;
      const layout = time(LAYOUT);
      const parsing = time(PARSING);
      const kind = inside.some((e) => e.name.endsWith('CommitNavigation'))
        ? 'the navigation'
        : layout > all / 2
          ? 'layout'
          : parsing > all / 2
            ? 'parsing'
            : 'script';
      return { ms: (task.tdur ?? task.dur) / 1000, kind };
    })
    .filter(Boolean)
    .sort((a, b) => b.ms - a.ms);
}

// The longest tasks of `loads` first visits, each a fresh context.
export async function startupTasks(loads = 7, folder = webDir) {
  const browser = await launch();
  const { server, url } = await startServer(folder);
  try {
    const results = [];
    for (let i = 0; i < loads; ++i) results.push(await oneLoad(browser, url));
    return results;
  } finally {
    server.close();
    await browser.close();
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

export function printStartupTasks(loads) {
  // Per kind, each load's longest task of that kind; then their medians.
  const kinds = [...new Set(loads.flat().map((t) => t.kind))];
  const byKind = kinds
    .map((kind) => {
      const longest = loads.map((tasks) => Math.max(0, ...tasks.filter((t) => t.kind === kind).map((t) => t.ms)));
      return { kind, median: median(longest), most: Math.max(...longest) };
    })
    .sort((a, b) => b.median - a.median);
  const longest = median(loads.map((tasks) => tasks[0].ms));
  console.log(
    `start-up tasks of a first visit, thread time in Chromium's trace, ${loads.length} loads: ` +
      `the longest ${longest.toFixed(1)} ms (median of the loads; Lighthouse's ${SLOWDOWN}× slower CPU makes it ` +
      `${(longest * SLOWDOWN).toFixed(0)} ms, goal under 50). Longest of each kind, median (most): ` +
      byKind.map((k) => `${k.kind} ${k.median.toFixed(1)} (${k.most.toFixed(1)})`).join(', '),
  );
}

if (import.meta.url === `file://${process.argv[1]}`) {
  printStartupTasks(await startupTasks(Number(process.argv[2] ?? 7), process.argv[3]));
}
