// Chromium through playwright-core, with Debian's chromium.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';
import { HANG_MS } from '../hang.mjs';

export function chromiumPath() {
  if (process.env.KELPO_CHROMIUM) return process.env.KELPO_CHROMIUM;
  if (existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

// Every wait of the driver's (the start, a load, a click's element, a save)
// lasts as long as the machine takes: only a hang ends it.
export const launchOptions = () => ({
  executablePath: chromiumPath(),
  args: ['--disable-gpu', '--no-first-run'],
  timeout: HANG_MS,
});

export const can = {
  ime: true,
  wheel: true,
  insertText: true,
  touch: true,
  offline: true,
  clipboard: true,
  scriptsFirst: true,
  scriptsOff: true,
  requests: true,
};

export async function launch() {
  const browser = await chromium.launch(launchOptions());
  return {
    name: 'chromium',
    playwright: browser,
    close: () => browser.close(),
    async newContext({ viewport, touch, scriptsOff, timezone }) {
      const context = await browser.newContext({
        viewport,
        timezoneId: timezone,
        hasTouch: touch,
        acceptDownloads: true,
        javaScriptEnabled: !scriptsOff,
      });
      context.setDefaultTimeout(HANG_MS);
      return wrapContext(context);
    },
  };
}

export function wrapContext(context) {
  const requests = [];
  context.on('request', (request) => requests.push(request.url()));
  return {
    playwright: context,
    newPage: async () => wrapPage(await context.newPage(), context),
    addInitScript: (source) => context.addInitScript(source),
    setOffline: (on) => context.setOffline(on),
    requests: () => [...requests],
    close: () => context.close(),
  };
}

function wrapPage(page, context) {
  const errors = [];
  const messages = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => messages.push(message.text()));
  return {
    playwright: page,
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    close: () => page.close(),
    evaluate: (source) => page.evaluate(source),
    click: (selector, count) => (count === 2 ? page.dblclick(selector) : page.click(selector)),
    tap: (selector) => page.tap(selector),
    // Two taps at the element's centre, 100 ms apart by the times the
    // events carry, as a touch screen stamps them when the finger lands:
    // without them each would be stamped when the browser got to it, which
    // on a busy machine or page can part them further than a double tap.
    async doubleTap(selector) {
      const element = await page.waitForSelector(selector);
      await element.scrollIntoViewIfNeeded();
      const box = await element.boundingBox();
      const touchPoints = [{ x: box.x + box.width / 2, y: box.y + box.height / 2 }];
      const cdp = await context.newCDPSession(page);
      const start = Date.now() / 1000;
      for (const [type, at] of [
        ['touchStart', 0],
        ['touchEnd', 0.03],
        ['touchStart', 0.1],
        ['touchEnd', 0.13],
      ]) {
        await cdp.send('Input.dispatchTouchEvent', {
          type,
          touchPoints: type === 'touchStart' ? touchPoints : [],
          timestamp: start + at,
        });
      }
      await cdp.detach();
    },
    press: (key) => page.keyboard.press(key),
    type: (text) => page.keyboard.type(text),
    insertText: (text) => page.keyboard.insertText(text),
    // An input method's composition, each step shown uncommitted, then the
    // last committed (through the DevTools protocol).
    async compose(steps) {
      const cdp = await context.newCDPSession(page);
      const during = [];
      for (const text of steps) {
        await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
        during.push(await page.$eval(':focus', (box) => box.value));
      }
      await cdp.send('Input.insertText', { text: steps.at(-1) });
      await cdp.detach();
      return during;
    },
    mouseClick: (x, y, count) => (count === 2 ? page.mouse.dblclick(x, y) : page.mouse.click(x, y)),
    // Chromium answers a wheel before the page has heard it, and on a busy
    // machine a list once never scrolled after one. Its input reaches the
    // page in order, and a mouse move is answered only once the page has
    // handled it: a wheel the page has not heard by then was lost, and is sent
    // again; one it heard is not (what it scrolls is the caller's to wait for).
    async wheel(x, y, deltaY) {
      await page.evaluate(() => {
        window.kelpoTestWheels = 0;
        if (window.kelpoTestHearsWheels) return;
        window.kelpoTestHearsWheels = true;
        addEventListener('wheel', () => ++window.kelpoTestWheels, { capture: true, passive: true });
      });
      await page.mouse.move(x, y);
      for (let sent = 0; ; ++sent) {
        if (sent === 5) throw new Error('the page heard none of 5 wheels');
        await page.mouse.wheel(0, deltaY);
        await page.mouse.move(x, y);
        if (await page.evaluate(() => window.kelpoTestWheels > 0)) return;
      }
    },
    async download(selector) {
      const [file] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
      return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
    },
    // The page's origin may read it; a page from disk has none to grant.
    async readClipboard() {
      const { origin } = new URL(page.url());
      if (origin === 'null') return null;
      await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
      return page.evaluate(() => navigator.clipboard.readText());
    },
    screenshot: (path) => page.screenshot({ path, fullPage: true }),
    errors: () => [...errors],
    messages: () => [...messages],
  };
}
