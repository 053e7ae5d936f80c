// Figures of a long list (make bench-web, or alone: node bench-list.mjs
// [PHRASES]): in headless Chromium, what one action costs with a list of
// PHRASES (100,000) against the same action with the ten default phrases,
// measured in the page from the event to the end of the next frame's
// layout; opening a stored list of twice as many against opening the
// defaults; and what saving and reading back the stored form take.
import { encodeHistory } from '../../web/page/history.js';
import { startServer } from '../../web/tools/serve.mjs';
import { launch, webDir } from './support.mjs';

const PHRASES = Number(process.argv[2] ?? process.env.BENCH_LIST_PHRASES ?? 100000);
const TIMES = Number(process.env.BENCH_LIST_TIMES ?? 15); // each action, median of
const LOADS = Number(process.env.BENCH_LIST_LOADS ?? 5);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const phrasesOf = (n) => Array.from({ length: n }, (_, i) => `ﾌﾚｰｽﾞ${i}の${'x'.repeat(i % 9)}`);

// Each action once in the page, timed from its event until the frame after
// it has been laid out (what a person waits for); the warning an addition
// to a long list shows is closed between two, outside the time.
async function actions(page, times) {
  return page.evaluate(async (n) => {
    const list = document.getElementById('phrases');
    const input = document.getElementById('phrase-input');
    const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    const closeWarning = () => {
      const box = document.getElementById('warning');
      if (box.open) document.getElementById('warning-ok').click();
    };
    const key = (target, name) =>
      target.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }));
    // The k-th option in the document, wherever the list is scrolled.
    const mouse = (type, k) =>
      list.querySelectorAll('li[role="option"]')[k].dispatchEvent(new MouseEvent(type, { bubbles: true }));
    const steps = {
      'Enter (an addition)': () => {
        input.value = 'たしたもの';
        key(input, 'Enter');
      },
      'ArrowDown in the list': () => key(list, 'ArrowDown'),
      'End in the list': () => key(list, 'End'),
      'Home in the list': () => key(list, 'Home'),
      'PageDown in the list': () => key(list, 'PageDown'),
      'a click on an item': () => mouse('click', 3),
      'Enter on the selected item (a take-back)': () => {
        list.focus();
        key(list, 'ArrowDown');
        key(list, 'Enter');
      },
      'a double-click on an item (a take-back)': () => mouse('dblclick', 2),
    };
    const figures = {};
    for (const [name, step] of Object.entries(steps)) {
      const ms = [];
      for (let i = 0; i < n; ++i) {
        closeWarning();
        list.focus();
        await frame();
        const begin = performance.now();
        step();
        list.getBoundingClientRect();
        await frame();
        ms.push(performance.now() - begin);
        // What was taken back goes on again, so that every list keeps its length.
        if (name.includes('take-back')) key(input, 'Enter');
      }
      closeWarning();
      figures[name] = ms;
    }
    return figures;
  }, times);
}

// What the page does with the stored form on each change, alone: the form
// written as text and stored, and the stored text read back and compared.
function storageCosts(page, times) {
  return page.evaluate((n) => {
    const form = JSON.parse(localStorage.getItem('kelpo.form'));
    const time = (fn) => {
      const ms = [];
      for (let i = 0; i < n; ++i) {
        const begin = performance.now();
        fn();
        ms.push(performance.now() - begin);
      }
      return ms;
    };
    let text = '';
    return {
      'the form as JSON': time(() => (text = JSON.stringify(form))),
      'the form stored': time(() => localStorage.setItem('kelpo.form', text)),
      'the stored form read back and compared': time(() => localStorage.getItem('kelpo.form') === text),
      chars: text.length,
    };
  }, times);
}

const browser = await launch();
const { server, url } = await startServer(webDir);

// `unstored`: the form's writes left out (what the rest costs).
async function openWith(phrases, { unstored = false } = {}) {
  const context = await browser.newContext({ serviceWorkers: 'block', viewport: { width: 1280, height: 900 } });
  if (unstored) {
    await context.addInitScript(() => {
      const write = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (key !== 'kelpo.form') write.call(this, key, value);
      };
    });
  }
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForSelector('html[data-ready]');
  if (phrases) {
    await page.evaluate((list) => {
      const form = { version: 2, settings: { width: '60', height: '14', breakage: '3' }, phrases: list };
      localStorage.setItem('kelpo.form', JSON.stringify(form));
    }, phrases);
  }
  return { context, page };
}

// Navigation to the page's ready mark, LOADS reloads.
async function openTimes(page) {
  const ms = [];
  for (let i = 0; i < LOADS; ++i) {
    await page.reload();
    await page.waitForSelector('html[data-ready]');
    ms.push(await page.evaluate(() => performance.getEntriesByName('kelpo-ready')[0].startTime));
  }
  return ms;
}

const fmt = (ms) => `${ms.toFixed(1)} ms`;
const long = phrasesOf(PHRASES);

// ---- actions: the ten defaults, then a long list taken from a link
const short = await openWith(null);
const base = await actions(short.page, TIMES);
await short.context.close();

const link = url + '#' + (await encodeHistory([{ time: 10, width: '60', height: '14', breakage: '3', phrases: long }]));
// The link's list taken up (timed, as the first action), then every action.
async function linkedList(options) {
  const linked = await openWith(null, options);
  await linked.page.goto(link);
  await linked.page.waitForSelector('html[data-ready]');
  const taking = await linked.page.evaluate(async () => {
    document.getElementById('warning-ok').click();
    const begin = performance.now();
    document.getElementById('take-link-form').click();
    document.getElementById('phrases').getBoundingClientRect();
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    return performance.now() - begin;
  });
  const count = await linked.page.evaluate(() => document.getElementById('phrases').children.length);
  return { linked, taking, count, figures: await actions(linked.page, TIMES) };
}
const { linked, taking, count, figures: longFigures } = await linkedList();
const storage = await storageCosts(linked.page, TIMES);
await linked.context.close();
const unstored = await linkedList({ unstored: true });
await unstored.linked.context.close();

console.log(
  `a list of ${PHRASES.toLocaleString('en')} phrases taken from a link: ${fmt(taking)}, ` +
    `${count.toLocaleString('en')} rows in the document`,
);
for (const [name, ms] of Object.entries(longFigures)) {
  const b = median(base[name]);
  console.log(
    `${name}, median of ${TIMES}: ${fmt(median(ms))} with ${PHRASES.toLocaleString('en')} phrases ` +
      `(slowest ${fmt(Math.max(...ms))}), ${fmt(b)} with the ten defaults: ratio ${(median(ms) / b).toFixed(2)} ` +
      `(goal under 50 ms); without the stored form's write ${fmt(median(unstored.figures[name]))}`,
  );
}
console.log(
  `the stored form of ${PHRASES.toLocaleString('en')} phrases (${storage.chars.toLocaleString('en')} characters), ` +
    `median of ${TIMES}: ` +
    ['the form as JSON', 'the form stored', 'the stored form read back and compared']
      .map((name) => `${name} ${fmt(median(storage[name]))}`)
      .join(', '),
);

// ---- opening a stored list of twice as many, against the defaults
const stored = await openWith(phrasesOf(PHRASES * 2));
const storedOpen = median(await openTimes(stored.page));
const storedActions = await actions(stored.page, TIMES);
await stored.page.evaluate(() => localStorage.clear());
const defaultOpen = median(await openTimes(stored.page));
await stored.context.close();
console.log(
  `opening with ${(PHRASES * 2).toLocaleString('en')} stored phrases, median of ${LOADS} loads: ${fmt(storedOpen)}, ` +
    `with the ten defaults ${fmt(defaultOpen)}: ratio ${(storedOpen / defaultOpen).toFixed(2)}; there ` +
    Object.entries(storedActions)
      .filter(([name]) => /Enter|double/.test(name))
      .map(([name, ms]) => `${name} ${fmt(median(ms))}`)
      .join(', '),
);

server.close();
await browser.close();
