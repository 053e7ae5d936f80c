// The one browser interface the page's tests use, over three thin drivers
// (drivers/chromium.mjs, firefox.mjs, webkit.mjs). KELPO_BROWSER picks the
// engine (chromium by default). A driver gives a browser with newContext, a
// context with newPage, and a page with a few primitives: goto, reload,
// evaluate, click, dblclick, press, type, the mouse at a point, download,
// screenshot, errors. Everything else here is built on those, the same for
// every engine. tests/web/README.md lists what each engine can and cannot do.

import { HANG_MS } from './hang.mjs';

export const engine = process.env.KELPO_BROWSER ?? 'chromium';

const drivers = {
  chromium: () => import('./drivers/chromium.mjs'),
  firefox: () => import('./drivers/firefox.mjs'),
  webkit: () => import('./drivers/webkit.mjs'),
};

// The browser of the engine under test, with its `name` and `can`,
// what its driver can do: ime (an input method's composition), insertText
// (several characters as one input), wheel (a mouse wheel that scrolls what
// is under the pointer every time), touch (emulated touch screen), offline (a network
// switch), clipboard (read the clipboard from the page), scriptsFirst (run a
// script before the page's own), scriptsOff (a page without scripts),
// requests (every request the page makes).
if (!drivers[engine]) throw new Error(`KELPO_BROWSER=${engine}: not one of ${Object.keys(drivers).join(', ')}`);
const driver = await drivers[engine]();
export const can = driver.can;

export async function launchBrowser() {
  return wrapBrowser(await driver.launch());
}

// A text as a paste reads it back from the clipboard: WebKitGTK's gives
// its line breaks as LF, whatever was copied.
export const asPasted = (text) => (engine === 'webkit' ? text.replace(/\r\n/g, '\n') : text);

// The test clock: Date.now() at a fixed second, kept by the tab over its
// reloads and the links it opens (the page reads the time only there).
const CLOCK_KEY = 'kelpo-test-clock';
function clockScript(key) {
  let seconds = null;
  try {
    seconds = sessionStorage.getItem(key);
  } catch {
    // A document with no storage of its own (Firefox's first one of a page from disk).
  }
  if (seconds !== null) Date.now = () => Number(seconds) * 1000;
}

function wrapBrowser(raw) {
  const open = new Set();
  return {
    // Every context still open (a failed test's): closed, so that the next
    // test starts as alone as the first.
    async closeContexts() {
      for (const context of [...open]) await context.close().catch(() => {});
    },
    name: raw.name,
    can,
    close: () => raw.close(),
    // A context of its own storage; `touch` where the driver emulates it,
    // `scriptsOff` where it can turn scripts off; `timezone` the local time's.
    async newContext({ viewport = { width: 1280, height: 900 }, touch = false, scriptsOff = false, timezone } = {}) {
      const context = await raw.newContext({ viewport, touch: touch && can.touch, scriptsOff, timezone });
      await context.addInitScript(`(${clockScript})(${JSON.stringify(CLOCK_KEY)})`);
      const wrapped = wrapContext(context, () => open.delete(wrapped));
      open.add(wrapped);
      return wrapped;
    },
  };
}

function wrapContext(raw, closed) {
  return {
    raw,
    newPage: async () => new Page(await raw.newPage()),
    addInitScript: (fn, arg) => raw.addInitScript(expression(fn, arg)),
    setOffline: (on) => raw.setOffline(on),
    requests: () => raw.requests(),
    close: () => {
      closed();
      return raw.close();
    },
  };
}

// `fn` called with `arg` in the page, as one expression.
function expression(fn, arg) {
  return `(${fn})(${arg === undefined ? '' : JSON.stringify(arg)})`;
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export class Page {
  constructor(raw) {
    this.raw = raw;
  }

  // Navigation: each waits until the page says it is ready, where it is one
  // of ours (goto's `ready: false` leaves that to the test).
  async goto(url, { ready = true } = {}) {
    await this.raw.goto(url);
    if (ready) await this.ready();
  }

  async reload() {
    await this.raw.reload();
    await this.ready();
  }

  // The tab closed (WebKit: its window; never a context's first one).
  close() {
    return this.raw.close();
  }

  // After a navigation the page itself made: the new document ready, however
  // long the machine takes.
  async ready() {
    await this.waitFor(() => document.documentElement.hasAttribute('data-ready'));
    await this.raw.afterLoad?.();
  }

  setClock(seconds) {
    return this.evaluate(
      ([key, s]) => {
        sessionStorage.setItem(key, String(s));
        Date.now = () => s * 1000;
      },
      [CLOCK_KEY, seconds],
    );
  }

  // fn(arg) in the page, awaited; its result as JSON gives it.
  evaluate(fn, arg) {
    return this.raw.evaluate(expression(fn, arg));
  }

  // fn(element, arg) for the first element `selector` matches.
  $eval(selector, fn, arg) {
    return this.raw.evaluate(
      `((s, a) => { const e = document.querySelector(s); if (!e) throw new Error('no element ' + s); ` +
        `return (${fn})(e, a); })(${JSON.stringify(selector)}, ${arg === undefined ? 'undefined' : JSON.stringify(arg)})`,
    );
  }

  // fn([elements], arg) for every element `selector` matches.
  $$eval(selector, fn, arg) {
    return this.raw.evaluate(
      `((s, a) => (${fn})([...document.querySelectorAll(s)], a))(${JSON.stringify(selector)}, ` +
        `${arg === undefined ? 'undefined' : JSON.stringify(arg)})`,
    );
  }

  // Polls fn(arg) in the page until it is true (a navigation in between is
  // waited out), however long the machine takes: only a hang ends it, and its
  // error then says what was waited for.
  async waitFor(fn, arg, { timeout = HANG_MS } = {}) {
    const until = Date.now() + timeout;
    let last;
    for (;;) {
      try {
        if (await this.evaluate(fn, arg)) return;
      } catch (error) {
        last = error;
      }
      if (Date.now() > until) throw new Error(`waited ${timeout} ms for ${fn}${last ? `: ${last.message}` : ''}`);
      await sleep(20);
    }
  }

  waitForSelector(selector, options) {
    return this.waitFor((s) => document.querySelector(s) !== null, selector, options);
  }

  exists(selector) {
    return this.evaluate((s) => document.querySelector(s) !== null, selector);
  }

  text(selector) {
    return this.$eval(selector, (e) => e.textContent);
  }

  value(selector) {
    return this.$eval(selector, (e) => e.value);
  }

  attribute(selector, name) {
    return this.$eval(selector, (e, n) => e.getAttribute(n), name);
  }

  // Shown: rendered with a box, not hidden by CSS.
  visible(selector) {
    return this.evaluate((s) => {
      const e = document.querySelector(s);
      return Boolean(e && e.getClientRects().length > 0 && e.checkVisibility({ visibilityProperty: true }));
    }, selector);
  }

  focus(selector) {
    return this.$eval(selector, (e) => e.focus());
  }

  // A box's text replaced as typing would, with the input event it raises.
  fill(selector, value) {
    return this.$eval(
      selector,
      (e, v) => {
        e.focus();
        e.value = v;
        e.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: v }));
      },
      value,
    );
  }

  // Typed with the keys into `selector`, focused first.
  async type(selector, text) {
    await this.focus(selector);
    await this.raw.type(text);
  }

  // Puts `text` on the clipboard as a visitor would: selected in a scratch
  // box and copied with the keys.
  async copyToClipboard(text) {
    const focused = await this.evaluate((t) => {
      const before = document.activeElement?.id ?? null;
      const box = document.createElement('textarea');
      box.id = 'kelpo-test-copy';
      box.value = t;
      document.body.append(box);
      box.select();
      return before;
    }, text);
    await this.raw.press('Control+c');
    await this.evaluate((id) => {
      document.getElementById('kelpo-test-copy').remove();
      if (id) document.getElementById(id).focus();
    }, focused);
  }

  // Keys: a name as KeyboardEvent.key has it, modifiers before a "+"
  // ("Enter", "Shift+Tab", "Control+v"); into `selector`, focused first.
  async press(selector, key) {
    await this.focus(selector);
    await this.raw.press(key);
  }

  keyboard = {
    press: (key) => this.raw.press(key),
    type: (text) => this.raw.type(text),
    // Several characters in one input, as a phone keyboard's word (where
    // the driver can).
    insertText: (text) => this.raw.insertText(text),
  };

  // An input method's composition of `steps` (where the driver can): the
  // box's value at each uncommitted step.
  compose(steps) {
    return this.raw.compose(steps);
  }

  mouse = {
    click: (x, y) => this.raw.mouseClick(x, y, 1),
    dblclick: (x, y) => this.raw.mouseClick(x, y, 2),
    wheel: (x, y, deltaY) => this.raw.wheel(x, y, deltaY),
  };

  click(selector) {
    return this.raw.click(selector, 1);
  }

  dblclick(selector) {
    return this.raw.click(selector, 2);
  }

  tap(selector) {
    return this.raw.tap(selector);
  }

  // Two taps on `selector` as one double tap, however busy the machine.
  doubleTap(selector) {
    if (!this.raw.doubleTap) throw new Error(`${engine}: no touch emulation`);
    return this.raw.doubleTap(selector);
  }

  // The file a click on `selector` saves: {name, bytes}.
  download(selector) {
    return this.raw.download(selector);
  }

  // What the page copied, read back: from the clipboard where the driver
  // lets the page read it, else pasted with the keys into a scratch box
  // (the paste event's data, CR LF and all).
  async clipboardText() {
    const read = await this.raw.readClipboard?.();
    if (read !== undefined && read !== null) return read;
    const focused = await this.evaluate(() => {
      const box = document.createElement('textarea');
      box.id = 'kelpo-test-paste';
      const before = document.activeElement?.id ?? null;
      box.addEventListener('paste', (event) => {
        box.dataset.pasted = event.clipboardData.getData('text/plain');
        event.preventDefault();
      });
      document.body.append(box);
      box.focus();
      return before;
    });
    await this.raw.press('Control+v');
    await this.waitFor(() => document.getElementById('kelpo-test-paste').dataset.pasted !== undefined);
    return this.evaluate((id) => {
      const box = document.getElementById('kelpo-test-paste');
      box.remove();
      if (id) document.getElementById(id).focus();
      return box.dataset.pasted;
    }, focused);
  }

  screenshot(path) {
    return this.raw.screenshot(path);
  }

  // The page's uncaught errors and rejections so far.
  errors() {
    return this.raw.errors();
  }

  // The console's messages, where the driver hears them (else none).
  messages() {
    return this.raw.messages?.() ?? [];
  }

  title() {
    return this.evaluate(() => document.title);
  }

  url() {
    return this.evaluate(() => location.href);
  }
}
