// WebKitGTK: Debian's WebKitWebDriver driving its MiniBrowser on a virtual
// display of its own, spoken to in plain WebDriver over HTTP. A context is a
// session (MiniBrowser's automation sessions keep no storage), a page one of
// its windows. What the protocol lacks: no script before the page's own (the
// driver runs the context's scripts right after each load instead), no
// network switch, no touch, no console; the clipboard is read by pasting.
import { spawn } from 'node:child_process';
import {
  appendFileSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { HANG_MS } from '../hang.mjs';

export const miniBrowserPath = () =>
  process.env.KELPO_MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Shrinks MiniBrowser's toolbar, so that its window may be narrower than a
// phone's screen.
const GTK_CSS = '* { min-width: 0; min-height: 0; padding: 0; margin: 0; font-size: 1px; border-width: 0; }\n';

const KEYS = {
  Enter: '\uE007',
  Escape: '\uE00C',
  Tab: '\uE004',
  Shift: '\uE008',
  Control: '\uE009',
  Alt: '\uE00A',
  Backspace: '\uE003',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  Home: '\uE011',
  End: '\uE010',
  PageUp: '\uE00E',
  PageDown: '\uE00F',
};
const keyValue = (name) => KEYS[name] ?? name;

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.on('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

function startXvfb() {
  return new Promise((done, fail) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    let text = '';
    xvfb.stdio[3].on('data', (data) => {
      text += data;
      if (text.includes('\n')) done({ process: xvfb, display: `:${text.trim()}` });
    });
    xvfb.on('exit', (code) => fail(new Error(`Xvfb ended (${code}) before it gave a display`)));
  });
}

// KELPO_WEBKIT_LOG names a file for each driver's commands and their
// times; the driver's and MiniBrowser's own output goes beside it.
const logPath = process.env.KELPO_WEBKIT_LOG;
const log = (line) => logPath && appendFileSync(logPath, `${new Date().toISOString()} ${process.pid} ${line}\n`);

// No OpenGL: on a virtual display it is Mesa's software renderer, whose
// threads (a dozen per process, in MiniBrowser and in each page's process)
// take the CPUs from everything else, and which now and then crashes a
// page's process on a busy machine, leaving the driver waiting on a load that
// never ends. Pages are drawn on the CPU instead, without compositing.
const NO_GL = { WEBKIT_DISABLE_COMPOSITING_MODE: '1', WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1' };

async function startDriver(home, display, timezone) {
  // The port is taken again at once; a clash would fail the start, not pass.
  const port = await freePort();
  const output = logPath ? openSync(`${logPath}.${process.pid}-${port}`, 'a') : 'ignore';
  // A process group of its own: ending it ends the MiniBrowser it started.
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, ...NO_GL, DISPLAY: display, HOME: home, ...(timezone ? { TZ: timezone } : {}) },
    stdio: ['ignore', output, logPath ? output : 'inherit'],
    detached: true,
  });
  // A driver left running (a context never closed) must not keep the tests'
  // process from ending; the exit handler still ends its group.
  driver.unref();
  const stop = () => {
    try {
      process.kill(-driver.pid);
    } catch {
      // ended already
    }
  };
  const base = `http://127.0.0.1:${port}`;
  const wd = async (method, path, body) => {
    const started = Date.now();
    // (A command that never answers ends with fetch's own limit on the
    // answer's headers, five minutes: a hang too, said of the command.)
    const value = await fetch(base + path, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    }).then(
      async (response) => (await response.json()).value,
      (error) => {
        throw new Error(`WebDriver ${method} ${path}: ${error.cause?.message ?? error.message}`, { cause: error });
      },
    );
    log(`${port} ${method} ${path} ${Date.now() - started} ms${value?.error ? ` ${value.error}` : ''}`);
    if (value?.error) throw new Error(`WebDriver ${method} ${path}: ${value.error}: ${value.message}`);
    return value;
  };
  // Up as soon as it answers, however long a busy machine takes to start it.
  const until = Date.now() + HANG_MS;
  for (;;) {
    try {
      if ((await wd('GET', '/status')).ready) break;
    } catch (error) {
      if (Date.now() > until || driver.exitCode !== null)
        throw new Error(`WebKitWebDriver did not start: ${error.message}`, { cause: error });
    }
    await sleep(20);
  }
  return { wd, stop };
}

// The virtual display for the whole browser; a driver (one session at a
// time) and a home folder for each context.
export const can = {
  ime: false,
  insertText: false,
  wheel: false,
  touch: false,
  offline: false,
  clipboard: false,
  scriptsFirst: false,
  scriptsOff: false,
  requests: false,
};

// A session takes seconds to start on a busy machine: a closed context's
// session is emptied (its other windows closed, the storage, workers and
// caches of every origin it opened cleared) and kept for the next context.
export async function launch() {
  const scratch = mkdtempSync(join(tmpdir(), 'kelpo-webkit-'));
  const xvfb = await startXvfb();
  // Nothing of it outlives the tests' process, whatever ends it.
  const ends = [() => xvfb.process.kill()];
  process.on('exit', () => ends.forEach((end) => end()));
  const contexts = new Set();
  const idle = [];
  let count = 0;
  return {
    name: 'webkit',
    async close() {
      for (const context of contexts) await context.close();
      for (const { wd, id, driver } of idle.splice(0)) {
        await wd('DELETE', `/session/${id}`).catch(() => {});
        driver.stop();
      }
      xvfb.process.kill();
      rmSync(scratch, { recursive: true, force: true });
    },
    // The local time's zone is the driver's, and so MiniBrowser's.
    async newContext({ viewport, timezone }) {
      const kept = idle.findIndex((session) => session.timezone === timezone);
      if (kept >= 0) {
        const session = idle.splice(kept, 1)[0];
        const context = newSession(session.wd, session.id, viewport, session.home, () => idle.push(session));
        contexts.add(context);
        const close = context.close;
        context.close = async () => {
          if (contexts.delete(context)) await close();
        };
        return context;
      }
      const home = join(scratch, `home-${++count}`);
      mkdirSync(join(home, '.config/gtk-3.0'), { recursive: true });
      writeFileSync(join(home, '.config/gtk-3.0/gtk.css'), GTK_CSS);
      const driver = await startDriver(home, xvfb.display, timezone);
      ends.push(driver.stop);
      const created = await driver.wd('POST', '/session', {
        capabilities: {
          alwaysMatch: {
            browserName: 'MiniBrowser',
            'webkitgtk:browserOptions': { binary: miniBrowserPath(), args: ['--automation'] },
          },
        },
      });
      // A script and a load last as long as the machine takes: only a hang ends them.
      await driver.wd('POST', `/session/${created.sessionId}/timeouts`, { script: HANG_MS, pageLoad: HANG_MS });
      const session = { wd: driver.wd, id: created.sessionId, home, timezone, driver };
      const context = newSession(driver.wd, created.sessionId, viewport, home, () => idle.push(session));
      contexts.add(context);
      const close = context.close;
      context.close = async () => {
        if (contexts.delete(context)) await close();
      };
      return context;
    },
  };
}

// What a context leaves behind in an origin, cleared before its session
// serves the next one.
const CLEAR = `(async () => {
  try { localStorage.clear(); sessionStorage.clear(); } catch {}
  try { for (const r of await navigator.serviceWorker.getRegistrations()) await r.unregister(); } catch {}
  try { for (const k of await caches.keys()) await caches.delete(k); } catch {}
})()`;

function newSession(wd, id, viewport, home, release) {
  const at = (path) => `/session/${id}${path}`;
  const scripts = [];
  let wheels = 0;
  let windows = 0;
  // Where to clear each origin opened: an address of it that is no page
  // (a page from disk is its own origin, opened again).
  const visited = new Set();
  const visit = (url) => {
    const { protocol, origin, href } = new URL(url);
    if (protocol === 'file:') visited.add(href.split('#')[0]);
    else if (/^https?:$/.test(protocol)) visited.add(`${origin}/kelpo-test-clear`);
  };
  let current = null;
  let first = true;
  let closed = false;
  // Every call on a page first makes its window the session's current one.
  const on = async (handle) => {
    if (current !== handle) {
      await wd('POST', at('/window'), { handle });
      current = handle;
    }
  };
  const run = async (source) => {
    const script =
      'const done = arguments[arguments.length - 1];' +
      `Promise.resolve().then(() => (${source})).then(` +
      '(value) => done({ value: value === undefined ? null : value }),' +
      '(error) => done({ error: String((error && error.message) || error) }));';
    const result = await wd('POST', at('/execute/async'), { script, args: [] });
    if (result?.error !== undefined) throw new Error(result.error);
    return result?.value;
  };
  // The window sized so that the page gets `viewport` (the toolbar and any
  // downloads panel take their share of the window).
  const fit = async () => {
    for (let i = 0; i < 3; ++i) {
      const [width, height] = await run('[innerWidth, innerHeight]');
      if (width === viewport.width && height === viewport.height) return;
      const rect = await wd('GET', at('/window/rect'));
      await wd('POST', at('/window/rect'), {
        width: rect.width + viewport.width - width,
        height: rect.height + viewport.height - height,
      });
    }
  };
  const actions = (list) => wd('POST', at('/actions'), { actions: list });
  const element = async (selector) => {
    const found = await wd('POST', at('/element'), { using: 'css selector', value: selector });
    return Object.values(found)[0];
  };
  const pointerAt = (origin, x, y, count) => {
    const steps = [{ type: 'pointerMove', duration: 0, origin, x, y }];
    for (let i = 0; i < count; ++i) steps.push({ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });
    return actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: steps }]);
  };
  // GTK reads two presses as a double-click only within its double-click
  // time (400 ms) of each other, and on a busy machine the browser may take
  // longer than that between the driver's two: the page then hears two single
  // clicks. So the page's own reading is what counts: while it has heard no
  // double-click, one more press is made, which makes one with the last.
  const doubleClick = async (origin, x, y) => {
    await run(
      '(() => { window.kelpoTestDoubleClicks = 0; if (window.kelpoTestHears) return; window.kelpoTestHears = true;' +
        "addEventListener('dblclick', () => ++kelpoTestDoubleClicks, true); })()",
    );
    await pointerAt(origin, x, y, 2);
    for (let press = 0; (await run('window.kelpoTestDoubleClicks')) === 0; ++press) {
      if (press === 5) throw new Error('the browser heard every press as a single click');
      await pointerAt(origin, x, y, 1);
    }
  };
  const downloaded = () =>
    readdirSync(home, { withFileTypes: true })
      .filter((entry) => entry.isFile() && !entry.name.startsWith('.'))
      .map((entry) => entry.name);

  const page = (handle) => {
    const self = {
      async goto(url) {
        await on(handle);
        visit(url);
        await wd('POST', at('/url'), { url });
      },
      async reload() {
        await on(handle);
        await wd('POST', at('/refresh'), {});
      },
      // The session's current window then one of those left: a new window
      // opens only beside a current one.
      async close() {
        await on(handle);
        const [left] = await wd('DELETE', at('/window'));
        current = null;
        if (left) await on(left);
      },
      // The context's scripts, and a listener for the page's errors.
      async afterLoad() {
        await on(handle);
        await run(
          '(() => { if (window.kelpoTestErrors) return; window.kelpoTestErrors = [];' +
            "addEventListener('error', (e) => kelpoTestErrors.push(e.message));" +
            "addEventListener('unhandledrejection', (e) => kelpoTestErrors.push(String(e.reason))); })()",
        );
        for (const source of scripts) await run(source);
      },
      async evaluate(source) {
        await on(handle);
        return run(source);
      },
      async click(selector, count) {
        await on(handle);
        const target = await element(selector);
        // Brought into view as the page's own scrolling does (WebDriver's
        // would leave it under the fixed start bar and refuse the click).
        await wd('POST', at('/execute/sync'), {
          script: "arguments[0].scrollIntoView({ block: 'nearest', inline: 'nearest' })",
          args: [{ 'element-6066-11e4-a52e-4f735466cecf': target }],
        });
        if (count === 1) await wd('POST', at(`/element/${target}/click`), {});
        else await doubleClick({ 'element-6066-11e4-a52e-4f735466cecf': target }, 0, 0);
      },
      tap() {
        throw new Error('WebKit: no touch emulation');
      },
      async press(combo) {
        await on(handle);
        const keys = combo.split('+').map(keyValue);
        const steps = [
          ...keys.map((value) => ({ type: 'keyDown', value })),
          ...keys.reverse().map((value) => ({ type: 'keyUp', value })),
        ];
        await actions([{ type: 'key', id: 'keyboard', actions: steps }]);
      },
      async type(text) {
        await on(handle);
        const steps = [...text].flatMap((value) => [
          { type: 'keyDown', value },
          { type: 'keyUp', value },
        ]);
        await actions([{ type: 'key', id: 'keyboard', actions: steps }]);
      },
      async mouseClick(x, y, count) {
        await on(handle);
        if (count === 1) await pointerAt('viewport', Math.round(x), Math.round(y), 1);
        else await doubleClick('viewport', Math.round(x), Math.round(y));
      },
      async wheel(x, y, deltaY) {
        await on(handle);
        // A wheel of its own each time: WebKit's driver scrolls by a wheel
        // source once only.
        await actions([
          {
            type: 'wheel',
            id: `wheel-${++wheels}`,
            actions: [{ type: 'scroll', x: Math.round(x), y: Math.round(y), deltaX: 0, deltaY, origin: 'viewport' }],
          },
        ]);
      },
      // Saved into the driver's home folder, the same name written over: the
      // folder's files removed, the click, the one file once its size holds.
      async download(selector) {
        for (const name of downloaded()) rmSync(join(home, name));
        await self.click(selector, 1);
        let last = -1;
        const until = Date.now() + HANG_MS;
        for (;;) {
          const names = downloaded();
          if (names.length > 1) throw new Error(`one click saved ${names.join(', ')}`);
          if (names.length === 1) {
            const size = statSync(join(home, names[0])).size;
            if (size > 0 && size === last) {
              await fit();
              return { name: names[0], bytes: readFileSync(join(home, names[0])) };
            }
            last = size;
          }
          if (Date.now() > until) throw new Error(`nothing saved by a click on ${selector}`);
          await sleep(25);
        }
      },
      async screenshot(path) {
        await on(handle);
        writeFileSync(path, Buffer.from(await wd('GET', at('/screenshot')), 'base64'));
      },
      async errors() {
        await on(handle);
        return (await run('window.kelpoTestErrors ?? []')) ?? [];
      },
    };
    return self;
  };

  return {
    async newPage() {
      let handle;
      if (first) {
        // The session's own window, switched to all the same: until then it
        // may not be shown, and its first blank page's load then waits (a
        // first script once waited 60 s on it, and ran at once after a switch).
        first = false;
        handle = await wd('GET', at('/window'));
        await wd('POST', at('/window'), { handle });
        current = handle;
      } else {
        // A window of its own beside the others, never a tab behind one:
        // WebKit stops running a page that cannot be seen.
        handle = (await wd('POST', at('/window/new'), { type: 'window' })).handle;
        await on(handle);
        await wd('POST', at('/window/rect'), { x: 320 * ++windows, y: 0 });
      }
      await fit();
      return page(handle);
    },
    async addInitScript(source) {
      scripts.push(source);
    },
    setOffline() {
      throw new Error('WebKit: no network switch (stop the server instead)');
    },
    requests: () => null,
    async close() {
      if (closed) return;
      closed = true;
      try {
        const [keep, ...others] = await wd('GET', at('/window/handles'));
        for (const handle of others) {
          await wd('POST', at('/window'), { handle });
          await wd('DELETE', at('/window'));
        }
        await wd('POST', at('/window'), { handle: keep });
        for (const url of visited) {
          // An origin whose server has stopped holds nothing anyone opens again.
          await wd('POST', at('/url'), { url })
            .then(() => run(CLEAR))
            .catch(() => {});
        }
        await wd('POST', at('/url'), { url: 'about:blank' });
        release();
      } catch {
        await wd('DELETE', at('')).catch(() => {});
      }
    },
  };
}
