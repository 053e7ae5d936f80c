// Firefox ESR (Debian's own) through puppeteer-core over WebDriver BiDi.
// Each context saves its downloads into a folder of its own; no touch
// emulation; the clipboard is read by pasting.
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { HANG_MS } from '../hang.mjs';
import puppeteer from 'puppeteer-core';

export const firefoxPath = () => process.env.KELPO_FIREFOX ?? '/usr/bin/firefox-esr';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export const can = {
  ime: false,
  wheel: true,
  insertText: false,
  touch: false,
  offline: true,
  clipboard: false,
  scriptsFirst: true,
  scriptsOff: false,
  requests: true,
};

// Ends a process group and waits until none of it is left.
async function endGroup(group) {
  const alive = () => {
    try {
      process.kill(-group, 0);
      return true;
    } catch {
      return false;
    }
  };
  if (alive()) process.kill(-group, 'SIGKILL');
  const until = Date.now() + HANG_MS;
  while (alive() && Date.now() < until) await sleep(20);
}

export async function launch() {
  const scratch = mkdtempSync(join(tmpdir(), 'kelpo-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: firefoxPath(),
    headless: true,
    userDataDir: join(scratch, 'profile'),
    // Its start, and every wait of the driver's after it (a load, a
    // protocol call), last as long as the machine takes: only a hang ends them.
    timeout: HANG_MS,
    protocolTimeout: HANG_MS,
  });
  let contexts = 0;
  return {
    name: 'firefox',
    async close() {
      const group = browser.process()?.pid;
      await browser.close();
      // Firefox's other processes (its process group) can outlive the main
      // one and still write to the profile: they go before the folder does.
      if (group) await endGroup(group);
      rmSync(scratch, { recursive: true, force: true, maxRetries: 10 });
    },
    async newContext({ viewport, timezone }) {
      const downloads = join(scratch, `downloads-${++contexts}`);
      mkdirSync(downloads);
      const context = await browser.createBrowserContext({
        downloadBehavior: { policy: 'allow', downloadPath: downloads },
      });
      const scripts = [];
      const pages = [];
      const requests = [];
      let offline = false;
      return {
        async newPage() {
          const page = await context.newPage();
          page.setDefaultTimeout(HANG_MS);
          pages.push(page);
          await page.setViewport(viewport);
          if (timezone) await page.emulateTimezone(timezone);
          for (const source of scripts) await page.evaluateOnNewDocument(source);
          if (offline) await page.setOfflineMode(true);
          page.on('request', (request) => requests.push(request.url()));
          return wrapPage(page, downloads);
        },
        async addInitScript(source) {
          scripts.push(source);
          for (const page of pages) await page.evaluateOnNewDocument(source);
        },
        async setOffline(on) {
          offline = on;
          for (const page of pages) await page.setOfflineMode(on);
        },
        requests: () => [...requests],
        close: () => context.close(),
      };
    },
  };
}

function wrapPage(page, downloads) {
  const errors = [];
  const messages = [];
  // Firefox reports what its content policy blocked as an error of the
  // page; it is the console's message, as in the other engines.
  page.on('pageerror', (error) =>
    (/^Content-Security-Policy:/.test(error.message) ? messages : errors).push(error.message),
  );
  page.on('console', (message) => messages.push(message.text()));
  const press = async (combo) => {
    const keys = combo.split('+');
    const key = keys.pop();
    for (const modifier of keys) await page.keyboard.down(modifier);
    await page.keyboard.press(key);
    for (const modifier of keys.reverse()) await page.keyboard.up(modifier);
  };
  // Firefox reads two presses as a double-click only within its double-click
  // time of each other, and while the page is busy (its first click's work, a
  // busy machine) the second reaches it too late: the page hears two single
  // clicks. So the page's own reading is what counts: while it has heard no
  // double-click, one more press is made where the pointer is, which makes one
  // with the last (a click that first moves the pointer there never does).
  const doubleClick = async (press) => {
    await page.evaluate(() => {
      window.kelpoTestDoubleClicks = 0;
      if (window.kelpoTestHears) return;
      window.kelpoTestHears = true;
      addEventListener('dblclick', () => ++window.kelpoTestDoubleClicks, true);
    });
    await press();
    for (let more = 0; (await page.evaluate(() => window.kelpoTestDoubleClicks)) === 0; ++more) {
      if (more === 5) throw new Error('the browser heard every press as a single click');
      await page.mouse.down();
      await page.mouse.up();
    }
  };
  return {
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    close: () => page.close(),
    evaluate: (source) => page.evaluate(source),
    // As a visitor would: brought into view, then clicked only where
    // nothing else (the fixed start bar) lies over it.
    async click(selector, count) {
      const element = await page.$(selector);
      if (!element) throw new Error(`no element ${selector}`);
      const covered = await element.evaluate((e) => {
        e.scrollIntoView({ block: 'nearest', inline: 'nearest' });
        const r = e.getBoundingClientRect();
        const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
        return hit && !e.contains(hit) ? hit.id || hit.tagName : null;
      });
      if (covered) throw new Error(`${selector} is under ${covered}`);
      if (count === 1) await element.click();
      else await doubleClick(() => element.click({ count: 2 }));
    },
    tap() {
      throw new Error('Firefox: no touch emulation');
    },
    press,
    type: (text) => page.keyboard.type(text),
    mouseClick: (x, y, count) =>
      count === 1 ? page.mouse.click(x, y) : doubleClick(() => page.mouse.click(x, y, { count: 2 })),
    async wheel(x, y, deltaY) {
      await page.mouse.move(x, y);
      await page.mouse.wheel({ deltaY });
    },
    // The folder emptied, the click, then the one file once Firefox has
    // finished writing it (its part file gone).
    async download(selector) {
      for (const name of readdirSync(downloads)) rmSync(join(downloads, name));
      await this.click(selector, 1);
      const until = Date.now() + HANG_MS;
      for (;;) {
        const names = readdirSync(downloads);
        const done = names.filter((n) => !n.endsWith('.part'));
        if (done.length === 1 && done.length === names.length) {
          return { name: done[0], bytes: readFileSync(join(downloads, done[0])) };
        }
        if (done.length > 1) throw new Error(`one click saved ${done.join(', ')}`);
        if (Date.now() > until) throw new Error(`nothing saved by a click on ${selector}`);
        await sleep(20);
      }
    },
    screenshot: (path) => page.screenshot({ path, fullPage: true }),
    errors: () => [...errors],
    messages: () => [...messages],
  };
}
