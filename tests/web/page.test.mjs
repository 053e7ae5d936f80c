// What the page is made of: its policy, the origins it reaches, how it shows
// phrases, and both layouts.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { POLICY } from '../../web/tools/policy.mjs';
import { can } from './browser.mjs';
import {
  download,
  engine,
  loadPhrases,
  openPage,
  read,
  root,
  scriptModules,
  serveThrough,
  setPhrases,
  setSettings,
  settingRules,
  settingsWith,
  shareReady,
  start,
  useBrowserAndServer,
  webDir,
} from './support.mjs';

const session = useBrowserAndServer();

export const screenshotDir = join(root, 'build/web-screenshots');

// Every action the page has, once, with the warning box in between.
async function useEverything(page) {
  await page.fill('#phrase-input', 'テスト');
  await page.press('#phrase-input', 'Enter');
  await page.dblclick('#phrases li:nth-child(2)');
  assert.equal(await start(page), null);
  await page.click('#copy');
  await download(page, '#save-sjis');
  await download(page, '#save-utf8');
  await page.click('#help');
  await page.keyboard.press('Escape');
  await setSettings(page, { width: '1' });
  assert.notEqual(await start(page), null);
  await page.click('#warning-ok');
  await page.click('#defaults');
  await page.click('#clear');
}

describe('the page itself', () => {
  for (const [where, url] of session.targets) {
    test(`reaches no other origin and breaks no rule of its policy, page ${where}`, async () => {
      const context = await session.browser.newContext();
      await context.addInitScript(() => {
        window.violations = [];
        document.addEventListener('securitypolicyviolation', (event) =>
          window.violations.push(`${event.violatedDirective} ${event.blockedURI}`),
        );
      });
      const { page } = await openPage(session.browser, url(), { context });
      // Every request where the driver sees them, else what each document loaded.
      const loaded = () => page.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name));
      await useEverything(page);
      const violations = await page.evaluate(() => window.violations);
      const resources = await loaded();
      const link = await page.attribute('#dive-link', 'href');
      // Only the fragment changes, so the page reloads itself on hashchange:
      // the wait is for the new document, not the old one still ready.
      await page.evaluate(() => (window.left = true));
      await page.goto(link, { ready: false });
      await page.waitFor(() => !window.left && document.documentElement.hasAttribute('data-ready'));
      await page.ready();

      const own = where === 'served' ? session.server.url : 'file://';
      const requests = context.requests() ?? [...resources, ...(await loaded())];
      const foreign = requests.filter((u) => !u.startsWith(own) && !/^(data|blob):/.test(u));
      assert.deepEqual(foreign, []);
      assert.deepEqual([...violations, ...(await page.evaluate(() => window.violations))], []);
      assert.deepEqual(
        page.messages().filter((m) => /Content.Security.Policy/i.test(m)),
        [],
      );
      await context.close();
    });
  }

  test('the served page sends its policy; the file carries it with hashes', async () => {
    const response = await fetch(session.server.url);
    assert.equal(response.headers.get('content-security-policy'), POLICY);
    assert.match(POLICY, /script-src 'self' 'wasm-unsafe-eval';/);
    assert.doesNotMatch(POLICY, /'unsafe-inline'|'unsafe-eval'|\*|https?:/);
    const module = await fetch(session.server.url + 'kelpo.wasm');
    assert.equal(module.headers.get('content-type'), 'application/wasm');
    for (const path of ['%2e%2e/README.md', '..%2fMakefile', '.hidden', 'sub/index.html', 'missing.js']) {
      assert.equal((await fetch(session.server.url + path)).status, 404, path);
    }

    // The same policy in the served page's meta tag, for a host that sends
    // none; frame-ancestors works only as a header.
    const index = readFileSync(join(webDir, 'index.html'), 'utf8');
    const served = [...index.matchAll(/<meta http-equiv="Content-Security-Policy" content="([^"]+)">/g)];
    assert.deepEqual(
      served.map((m) => m[1]),
      [POLICY.replace(/; frame-ancestors 'none'/, '')],
    );
    assert.ok(index.indexOf(served[0][0]) < index.indexOf('<link rel="stylesheet"'), 'policy before the files');

    const file = readFileSync(join(webDir, 'kelpo.html'), 'utf8');
    const meta = file.match(/<meta http-equiv="Content-Security-Policy" content="([^"]+)">/)[1];
    assert.match(meta, /^default-src 'none'; script-src 'sha256-[^']+' 'wasm-unsafe-eval'; style-src 'sha256-[^']+';/);
    // Nothing inline but the one hashed script and style; no handlers, no eval.
    const files = [
      ...['index.html', 'kelpo.html', 'kelpo-page.js'].map((name) => join(webDir, name)),
      ...scriptModules.map((name) => join(root, 'web/page', name)),
    ];
    for (const name of files) {
      const text = readFileSync(name, 'utf8');
      assert.doesNotMatch(text, /\son[a-z]+\s*=/i, name);
      assert.doesNotMatch(text, /\beval\(|new Function\(|innerHTML|outerHTML|insertAdjacentHTML|document\.write/, name);
      assert.doesNotMatch(text, /style="/, name);
    }
  });

  test('the form shows once its words are in; without scripts the note; a failed load says so', async () => {
    const shown = (page) =>
      page.evaluate(() =>
        ['noscript p', '#phrases-column', '#start', '#status'].map(
          (selector) => document.querySelector(selector)?.checkVisibility() ?? null,
        ),
      );
    // The module held back (by a server in front of the page's): nothing of
    // the form yet, then all of it.
    let release;
    const held = new Promise((done) => {
      release = done;
    });
    const holding = await serveThrough(session.server.url, (path) => (path === '/kelpo.wasm' ? held : null));
    const waiting = await session.browser.newContext();
    const page = await waiting.newPage();
    await page.goto(holding.url, { ready: false });
    await page.waitFor(() => document.readyState !== 'loading');
    assert.deepEqual(await shown(page), [null, false, false, false]);
    release();
    await page.ready();
    assert.deepEqual(await shown(page), [null, true, true, true]);
    assert.notEqual(await page.text('#start'), '');
    await waiting.close();
    await holding.close();

    if (can.scriptsOff) {
      const off = await session.browser.newContext({ scriptsOff: true });
      const still = await off.newPage();
      await still.goto(session.server.url, { ready: false });
      assert.deepEqual(
        await still.evaluate(() => [
          document.querySelector('noscript p')?.checkVisibility(),
          document.querySelector('main').checkVisibility(),
        ]),
        [true, false],
      );
      await off.close();
    }

    const failing = await serveThrough(session.server.url, (path) => (path === '/kelpo.wasm' ? 404 : null));
    const context = await session.browser.newContext();
    const broken = await context.newPage();
    await broken.goto(failing.url, { ready: false });
    await broken.waitFor(() => document.getElementById('status')?.textContent.includes('kelpo を読み込めませんでした'));
    assert.deepEqual((await shown(broken)).slice(1), [true, true, true]);
    await context.close();
    await failing.close();
  });

  test('the form shown while the module still comes in takes nothing until the engine is in', async () => {
    // The module's headers and first bytes sent, the rest held back: the
    // page shows its form and compiles what has come.
    let release;
    const held = new Promise((done) => {
      release = done;
    });
    const module = readFileSync(join(webDir, 'kelpo.wasm'));
    const server = createServer(async (request, response) => {
      const path = new URL(request.url, session.server.url).pathname;
      const upstream = await fetch(new URL(path, session.server.url));
      const body = Buffer.from(await upstream.arrayBuffer());
      const headers = Object.fromEntries(
        [...upstream.headers].filter(
          ([name]) => !/^(content-length|content-encoding|transfer-encoding|connection)$/.test(name),
        ),
      );
      if (path !== '/kelpo.wasm') return response.writeHead(upstream.status, headers).end(body);
      response.writeHead(200, headers);
      response.write(module.subarray(0, 64));
      await held;
      response.end(module.subarray(64));
    });
    await new Promise((done) => server.listen(0, '127.0.0.1', done));
    const context = await session.browser.newContext();
    try {
      const page = await context.newPage();
      await page.goto(`http://127.0.0.1:${server.address().port}/`, { ready: false });
      await page.waitFor(() => document.getElementById('start')?.checkVisibility());
      const tried = () =>
        page.evaluate(() => {
          document.getElementById('phrase-input').focus();
          return [document.querySelector('main').inert, document.activeElement?.id || null];
        });
      assert.deepEqual(await tried(), [true, null]);
      assert.equal(await page.attribute('#start', 'disabled'), '');
      release();
      await page.ready();
      assert.deepEqual(await tried(), [false, 'phrase-input']);
      assert.ok((await read.phrases(page)).length > 0, 'the list filled');
      assert.deepEqual(await page.errors(), []);
    } finally {
      release();
      await context.close();
      server.closeAllConnections();
      await new Promise((done) => server.close(done));
    }
  });

  test('phrases are shown as text, never as markup', async () => {
    const { context, page } = await openPage(session.browser, session.server.url);
    const phrases = ['<img src=x id=injected>', '<b>太字</b>', '&amp;', '  二つの空白'];
    await setPhrases(page, phrases);
    assert.deepEqual(await read.phrases(page), phrases);
    assert.equal(await page.exists('#injected'), false);
    assert.equal(await page.exists('#phrases b'), false);
    await setSettings(page, { height: '30', breakage: '0' });
    assert.equal(await start(page), null);
    assert.match(await read.output(page), /太/);
    assert.equal(await page.exists('#output *'), false);
    await page.fill('#output', '<img src=y id=injected2>');
    await page.click('#help');
    assert.equal(await page.exists('#injected2'), false);
    await context.close();
  });

  for (const width of [360, 1280]) {
    test(`at ${width} px the page does not scroll sideways; the dive does`, async () => {
      const { context, page } = await openPage(session.browser, session.server.url, {
        viewport: { width, height: 900 },
        touch: width === 360,
        seconds: 1000,
      });
      await setSettings(page, { width: '100', height: '30' });
      await loadPhrases(page, [...(await read.phrases(page)), 'ドリキャスにしておけばよかった'.repeat(3)]);
      assert.equal(await start(page), null);
      await page.waitFor(() => !document.getElementById('share').hidden);
      const layout = await page.evaluate(() => {
        const output = document.getElementById('output');
        const style = getComputedStyle(output);
        const columns = (id) => getComputedStyle(document.querySelector(id)).gridTemplateColumns.split(' ').length;
        return {
          page: [document.documentElement.scrollWidth, document.documentElement.clientWidth],
          output: [output.scrollWidth, output.clientWidth],
          font: style.fontFamily,
          size: style.fontSize,
          line: style.lineHeight,
          space: style.whiteSpace,
          columns: columns('main'),
          small: [...document.querySelectorAll('button, input, select, a, #phrases li, textarea')]
            .filter((e) => e.getClientRects().length > 0)
            .map((e) => [e.id || e.textContent, e.getBoundingClientRect().height])
            .filter(([, h]) => h < 44),
        };
      });
      assert.ok(layout.page[0] <= layout.page[1], `page ${layout.page}`);
      // (Firefox quotes every name of the list, the others only where needed.)
      assert.match(layout.font.replace(/"/g, ''), /^MS PGothic, Monapo, IPAPGothic, /);
      assert.deepEqual([layout.size, layout.line, layout.space], ['16px', '18px', 'pre']);
      // On a phone a 100-column dive scrolls inside its box; a desktop shows it whole.
      assert.equal(layout.output[0] > layout.output[1], width === 360, `output ${layout.output}`);
      assert.equal(layout.columns, width === 360 ? 1 : 2);
      if (width === 360) assert.deepEqual(layout.small, [], 'touch targets below 44 px');
      mkdirSync(screenshotDir, { recursive: true });
      await page.screenshot(join(screenshotDir, `page-${engine}-${width}.png`));
      await context.close();
    });
  }

  test('on a phone the start button is on the first screen and brings its dive into view, a wide dive says it scrolls, a warning shows its box', async () => {
    const inView = (page, selector) =>
      page.$eval(selector, (e) => {
        const r = e.getBoundingClientRect();
        // Seen, not under the start button that stays at the bottom edge.
        const start = document.getElementById('start').getBoundingClientRect();
        const covered =
          e.id !== 'start' &&
          r.bottom > start.top &&
          r.top < start.bottom &&
          r.right > start.left &&
          r.left < start.right;
        return (
          r.top >= 0 &&
          r.bottom <= innerHeight &&
          !covered &&
          document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) === e
        );
      });
    for (const [width, height] of [
      [360, 740],
      [1280, 900],
    ]) {
      const { context, page } = await openPage(session.browser, session.server.url, {
        viewport: { width, height },
        touch: width === 360,
      });
      assert.equal(await inView(page, '#start'), true, `${width}: start button`);
      assert.equal(await start(page), null);
      // The press shows its dive: on a phone the box is below the first screen.
      assert.equal(await inView(page, '#output'), true, `${width}: the dive after its start`);
      // 60 columns: wider than a phone's box, narrower than a desktop's.
      assert.equal(await page.visible('#output-more'), width === 360, `${width}: overflow sign`);
      if (width === 360) {
        await page.$eval('#output', (box) => {
          box.scrollLeft = box.scrollWidth;
          box.dispatchEvent(new Event('scroll'));
        });
        await page.waitFor(() => document.getElementById('output-more').hidden);
      }
      for (const [id, value] of settingRules.map((rule) => [rule.name, String(rule.maximum + 1)])) {
        await page.fill(`#${id}`, value);
        await page.$eval('footer', (f) => f.scrollIntoView());
        assert.notEqual(await start(page), null);
        await page.click('#warning-ok');
        assert.equal(await inView(page, `#${id}`), true, `${width}: ${id} after its warning`);
        await page.fill(`#${id}`, settingsWith()[id]);
      }
      await page.click('#clear');
      await page.$eval('footer', (f) => f.scrollIntoView());
      assert.notEqual(await start(page), null);
      await page.click('#warning-ok');
      assert.equal(await inView(page, '#phrases'), true, `${width}: list after its warning`);
      await context.close();
    }
  });

  test('at 360 px every control Tab reaches comes into view above the start button', async () => {
    const { context, page } = await openPage(session.browser, session.server.url, {
      viewport: { width: 360, height: 740 },
      touch: true,
    });
    // A dive on show: its link, command line (unfolded) and output box are there to reach.
    assert.equal(await start(page), null);
    await shareReady(page);
    await page.$eval('#command-box', (box) => (box.open = true));
    // From the first control of the page on, until the focus leaves the page or comes round.
    await page.evaluate(() => {
      scrollTo(0, 0);
      const controls = document.querySelectorAll('input, textarea, button, a[href], [tabindex="0"]');
      [...controls].find((e) => e.checkVisibility()).focus();
    });
    const reached = [await read.focus(page)];
    const hidden = [];
    for (let i = 0; i < 100; ++i) {
      await page.keyboard.press('Tab');
      const at = await page.evaluate(() => {
        const e = document.activeElement;
        if (!e || e === document.body) return null;
        const r = e.getBoundingClientRect();
        const bar = document.getElementById('start').getBoundingClientRect();
        const name = e.id || e.getAttribute('href') || e.tagName;
        const seen = r.top >= 0 && r.bottom <= innerHeight && (e.id === 'start' || r.bottom <= bar.top);
        return {
          name,
          seen,
          where: `${Math.round(r.top)}-${Math.round(r.bottom)} of ${innerHeight}, bar at ${bar.top}`,
        };
      });
      if (at === null || reached.includes(at.name)) break;
      reached.push(at.name);
      if (!at.seen) hidden.push(`${at.name} ${at.where}`);
    }
    for (const id of ['phrase-input', 'phrases', 'width', 'start', 'output', 'command', 'dive-link']) {
      assert.ok(reached.includes(id), `Tab never reached ${id}: ${reached.join(' ')}`);
    }
    assert.deepEqual(hidden, []);
    await context.close();
  });

  test('the warning box is a modal dialog that takes the focus and gives it back', async () => {
    const { context, page } = await openPage(session.browser, session.server.url);
    await page.focus('#help');
    await page.keyboard.press('Enter');
    const box = await page.evaluate(() => {
      const d = document.getElementById('warning');
      return { open: d.open, modal: d.matches(':modal'), focus: document.activeElement.id };
    });
    assert.deepEqual(box, { open: true, modal: true, focus: 'warning-ok' });
    // Modal: the page behind takes no click.
    const clear = await page.$eval('#clear', (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    });
    const listed = await read.phrases(page);
    await page.mouse.click(clear.x, clear.y);
    assert.deepEqual(await read.phrases(page), listed);
    assert.deepEqual(
      await page.evaluate(() => [
        document.getElementById('warning').open,
        document.activeElement.closest('#warning') !== null,
      ]),
      [true, true],
    );
    await page.focus('#warning-ok');
    await page.keyboard.press('Enter');
    assert.equal(await read.warning(page), null);
    assert.equal(await read.focus(page), 'help');
    const labelled = await page.evaluate(() =>
      [...document.querySelectorAll('input, textarea, [role="listbox"]')]
        .filter((e) => e.labels?.length === 0 && !e.getAttribute('aria-labelledby') && !e.getAttribute('aria-label'))
        .map((e) => e.id),
    );
    assert.deepEqual(labelled, []);
    await context.close();
  });
});
