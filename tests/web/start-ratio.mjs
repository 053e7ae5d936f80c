// The time from navigation to the page's first possible start (its
// kelpo-ready mark) against a blank page's load, both served by the same
// server, on a first visit (a fresh context) and a repeat visit (a new tab
// in a context that has seen the page once: the page from its service
// worker's copy, the blank page from the HTTP cache, if at all), in the
// engine KELPO_BROWSER names, driven as the page's tests drive it. A new tab
// may be a new process (WebKit's always is, a window of its own), where the
// page's fonts, layout and script all start cold and a blank page has none
// of them: so the repeat visit is also taken in the tab that had the page,
// navigated back to it. Beside them the page's markup and style alone, shown
// whole, with one script that only lays it out and marks when that is done:
// what laying out the form costs before any of the page's own work.
// Medians of LOADS alternating loads; the ratios are what counts. Run by make
// bench-web for each engine (or alone: KELPO_BROWSER=firefox node
// start-ratio.mjs [LOADS] [FOLDER]).
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { startServer } from '../../web/tools/serve.mjs';
import { engine, launchBrowser } from './browser.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const LOADS = Number(process.argv[2] ?? process.env.BENCH_LOADS ?? 15);
const folder = process.argv[3] ?? process.env.KELPO_WEB_DIR ?? join(root, 'build/web');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The page: when it could first start a dive (its markup alone: when that
// was laid out), by its own mark. The blank page: when its load ended.
async function readyTime(page, ours) {
  if (ours) {
    await page.waitFor(() => document.documentElement.hasAttribute('data-ready'));
    return page.evaluate(() => performance.getEntriesByName('kelpo-ready')[0].startTime);
  }
  return page.evaluate(async () => {
    await new Promise((done) => (document.readyState === 'complete' ? done() : addEventListener('load', done)));
    await new Promise((done) => setTimeout(done, 0));
    return performance.getEntriesByType('navigation')[0].loadEventEnd;
  });
}

async function firstVisit(browser, url, ours) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url, { ready: false });
  const ms = await readyTime(page, ours);
  await context.close();
  return ms;
}

// A context that has seen the page once, its first tab left open on a blank
// page (WebKit's session has no other window to keep it); the page's worker
// in control.
async function warmContext(browser, url, ours, worker = ours) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url, { ready: false });
  await readyTime(page, ours);
  if (worker) {
    await page.waitFor(async () => {
      await navigator.serviceWorker.ready;
      return Boolean(navigator.serviceWorker.controller);
    });
  }
  await page.goto('about:blank', { ready: false });
  return { context, tab: page };
}

async function repeatVisit({ context, tab }, url, ours, worker = ours, sameTab = false) {
  const page = sameTab ? tab : await context.newPage();
  await page.goto(url, { ready: false });
  const ms = await readyTime(page, ours);
  const fromWorker = await page.evaluate(() => Boolean(navigator.serviceWorker?.controller));
  if (sameTab) await page.goto('about:blank', { ready: false });
  else await page.close();
  if (worker && !fromWorker) throw new Error(`${engine}: the repeat visit was not served by the service worker`);
  return ms;
}

export async function startRatio(loads = LOADS, pageFolder = folder) {
  const blankDir = mkdtempSync(join(tmpdir(), 'kelpo-blank-'));
  writeFileSync(join(blankDir, 'index.html'), '<!DOCTYPE html><html lang="ja"><title>blank</title></html>');
  const markupDir = mkdtempSync(join(tmpdir(), 'kelpo-markup-'));
  writeFileSync(
    join(markupDir, 'index.html'),
    readFileSync(join(pageFolder, 'index.html'), 'utf8')
      .replace(/^<(script|link rel="(preload|manifest)")[^\n]*\n/gm, '')
      .replace('</head>', '<script src="lay-out.js" defer></script>\n</head>')
      .replace('<html lang="ja">', '<html lang="ja" data-shown>'),
  );
  writeFileSync(join(markupDir, 'kelpo.css'), readFileSync(join(pageFolder, 'kelpo.css')));
  writeFileSync(
    join(markupDir, 'lay-out.js'),
    "void document.body.offsetHeight; document.documentElement.dataset.ready = 'true'; performance.mark('kelpo-ready');\n",
  );
  const served = await startServer(pageFolder);
  const blank = await startServer(blankDir);
  const markup = await startServer(markupDir);
  const browser = await launchBrowser();
  try {
    const warm = {
      page: await warmContext(browser, served.url, true),
      blank: await warmContext(browser, blank.url, false),
      markup: await warmContext(browser, markup.url, true, false),
    };
    const times = {
      page: [],
      blank: [],
      markup: [],
      pageAgain: [],
      blankAgain: [],
      markupAgain: [],
      pageSameTab: [],
      blankSameTab: [],
    };
    for (let i = 0; i < loads; ++i) {
      times.blank.push(await firstVisit(browser, blank.url, false));
      times.page.push(await firstVisit(browser, served.url, true));
      times.markup.push(await firstVisit(browser, markup.url, true));
      times.blankAgain.push(await repeatVisit(warm.blank, blank.url, false));
      times.pageAgain.push(await repeatVisit(warm.page, served.url, true));
      times.markupAgain.push(await repeatVisit(warm.markup, markup.url, true, false));
      times.blankSameTab.push(await repeatVisit(warm.blank, blank.url, false, false, true));
      times.pageSameTab.push(await repeatVisit(warm.page, served.url, true, true, true));
    }
    for (const { context } of Object.values(warm)) await context.close();
    return { engine, loads, ...Object.fromEntries(Object.entries(times).map(([name, list]) => [name, median(list)])) };
  } finally {
    await browser.close();
    for (const { server } of [served, blank, markup]) server.close();
    for (const dir of [blankDir, markupDir]) rmSync(dir, { recursive: true, force: true });
  }
}

export function printStartRatio(r) {
  const ms = (t) => `${t.toFixed(1)} ms`;
  console.log(
    `${r.engine}, navigation to the first possible start against a blank page, medians of ${r.loads} ` +
      `alternating loads: first visit ${ms(r.page)} against ${ms(r.blank)}, ratio ${(r.page / r.blank).toFixed(2)} ` +
      `(goal at most 2); repeat visit (the service worker's copy) ${ms(r.pageAgain)} against ` +
      `${ms(r.blankAgain)}, ratio ${(r.pageAgain / r.blankAgain).toFixed(2)} (goal at most 1.5); the markup and ` +
      `style alone ${ms(r.markup)} and ${ms(r.markupAgain)}: ${(r.markup / r.blank).toFixed(2)} and ` +
      `${(r.markupAgain / r.blankAgain).toFixed(2)}; repeat visit in the tab that had it ${ms(r.pageSameTab)} ` +
      `against ${ms(r.blankSameTab)}, ratio ${(r.pageSameTab / r.blankSameTab).toFixed(2)}`,
  );
}

if (import.meta.url === `file://${process.argv[1]}`) printStartRatio(await startRatio());
