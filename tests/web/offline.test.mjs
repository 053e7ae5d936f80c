// The served page installable and working offline: manifest, icons from the
// program icon's pixel map, a service worker that keeps each build's files
// and moves to the next build whole.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  cpSync,
  existsSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, describe, test } from 'node:test';
import { chromium } from 'playwright-core';

import { ICONS } from '../../web/tools/make-icons.mjs';
import { startServer } from '../../web/tools/serve.mjs';
import { can } from './browser.mjs';
import { launchOptions } from './drivers/chromium.mjs';
import { readPng } from './png.mjs';
import {
  download,
  engine,
  kelpoDive,
  openPage,
  read,
  root,
  serve,
  serveThrough,
  start,
  useBrowserAndServer,
  webDir,
} from './support.mjs';

const session = useBrowserAndServer();
const scratch = mkdtempSync(join(tmpdir(), 'kelpo-offline-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

// The tests that use no browser, or only Chromium's own tools, run in the
// Chromium pass alone.
const chromiumOnly = engine !== 'chromium' && 'once, in the Chromium pass';
const noBrowser = engine !== 'chromium' && 'no browser: once, in the Chromium pass';

// The network gone: the driver's switch where it has one, else the server
// stopped (it was the test's own).
async function goOffline(context, server) {
  if (can.offline) await context.setOffline(true);
  else await server.close();
}

// Waits until the newest worker has taken over: its cache whole, the older
// ones deleted, the page its. The update check first makes sure a new
// build's worker is the newest, even one the page has not asked for yet.
// Gives the caches' names.
async function kept(page) {
  return page.evaluate(async () => {
    const container = navigator.serviceWorker;
    const registration = await container.ready;
    await registration.update();
    const newest = registration.installing ?? registration.waiting ?? registration.active;
    await new Promise((done, failed) => {
      const check = () => {
        if (newest.state === 'redundant') failed(new Error('the newest worker was refused'));
        else if (newest.state === 'activated' && container.controller === newest) done();
      };
      newest.addEventListener('statechange', check);
      container.addEventListener('controllerchange', check);
      check();
    });
    return caches.keys();
  });
}

// The built worker's record: {version, files}.
const buildOf = (dir) =>
  JSON.parse(/^const BUILD = (.*);$/m.exec(readFileSync(join(dir, 'service-worker.js'), 'utf8'))[1]);

// What the page's cache holds: {name: text} for each file.
const cachedFiles = (page) =>
  page.evaluate(async () => {
    const out = {};
    for (const key of await caches.keys()) {
      const cache = await caches.open(key);
      for (const request of await cache.keys()) {
        const bytes = new Uint8Array(await (await cache.match(request)).arrayBuffer());
        out[`${key}|${new URL(request.url).pathname.slice(1)}`] = btoa(String.fromCharCode(...bytes));
      }
    }
    return out;
  });

describe('installable', () => {
  test("Chromium finds no installability error; the manifest is the page's", { skip: chromiumOnly }, async () => {
    const context = await chromium.launchPersistentContext(join(scratch, 'profile'), launchOptions());
    try {
      const page = await context.newPage();
      await page.goto(session.server.url);
      await page.waitForSelector('html[data-ready]');
      await kept(page);
      const cdp = await context.newCDPSession(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const { url, errors, data } = await cdp.send('Page.getAppManifest');
      assert.equal(url, session.server.url + 'kelpo.webmanifest');
      assert.deepEqual(errors, []);
      const manifest = JSON.parse(data);
      assert.deepEqual(
        [manifest.lang, manifest.display, manifest.start_url, manifest.short_name],
        ['ja', 'standalone', './', 'KTR'],
      );
      assert.match(manifest.name, /kelpo/);
      const light = await page.$eval('meta[name="theme-color"][media*="light"]', (m) => m.content);
      assert.deepEqual([manifest.theme_color, manifest.background_color], [light, light]);
      assert.deepEqual(
        manifest.icons.map((i) => `${i.src} ${i.sizes} ${i.purpose}`),
        ['icon-192.png 192x192 any', 'icon-512.png 512x512 any', 'icon-maskable-512.png 512x512 maskable'],
      );
    } finally {
      await context.close();
    }
  });

  test(
    "the icons, the tab's in both pages too, are the program icon's pixel map, scaled by whole pixels",
    { skip: noBrowser },
    () => {
      const map = readFileSync(join(root, 'app/res/kelpo_icon.txt'), 'utf8').split('\n');
      const rows = map.slice(map.indexOf('image 32') + 1, map.indexOf('image 32') + 33);
      const colours = { '.': null, '#': [0, 0, 0, 255], w: [255, 255, 255, 255], r: [255, 0, 0, 255] };
      const tabIcon = (file) => {
        const link = /<link rel="icon" href="data:image\/png;base64,([^"]+)" sizes="32x32">/.exec(
          readFileSync(join(webDir, file), 'utf8'),
        );
        assert.ok(link, `${file} has no tab icon`);
        return Buffer.from(link[1], 'base64');
      };
      const icons = [
        ...ICONS.map((icon) => ({ ...icon, bytes: readFileSync(join(webDir, icon.name)) })),
        ...['index.html', 'kelpo.html'].map((file) => ({ name: `${file}'s tab icon`, size: 32, bytes: tabIcon(file) })),
      ];
      for (const { name, size, maskable, bytes } of icons) {
        const png = readPng(bytes);
        assert.deepEqual([png.width, png.height], [size, size], name);
        // Where the design lies: its first and last rows and columns hold ink.
        let [left, top, right, bottom] = [size, size, -1, -1];
        const ground = maskable ? [255, 255, 255, 255] : null;
        for (let y = 0; y < size; ++y) {
          for (let x = 0; x < size; ++x) {
            const p = png.pixel(x, y);
            const isGround = ground ? p.join() === ground.join() : p[3] === 0;
            if (!isGround)
              [left, top, right, bottom] = [
                Math.min(left, x),
                Math.min(top, y),
                Math.max(right, x),
                Math.max(bottom, y),
              ];
            if (!ground) assert.ok(p[3] === 0 || p[3] === 255, `${name} (${x}, ${y}) half transparent`);
          }
        }
        const scale = (right - left + 1) / 32;
        assert.ok(Number.isInteger(scale) && scale === (bottom - top + 1) / 32, `${name} scale ${scale}`);
        if (!maskable) assert.equal(scale, size / 32, name);
        // Maskable: the design keeps inside the middle circle of 80 %.
        if (maskable) {
          const reach = Math.hypot(
            Math.max(size / 2 - left, right + 1 - size / 2),
            Math.max(size / 2 - top, bottom + 1 - size / 2),
          );
          assert.ok(reach <= 0.4 * size, `${name} reaches ${reach}`);
        }
        const wrong = [];
        for (let y = top; y <= bottom; ++y) {
          for (let x = left; x <= right; ++x) {
            const expected = colours[rows[Math.floor((y - top) / scale)][Math.floor((x - left) / scale)]] ?? ground;
            const p = png.pixel(x, y);
            if (expected ? p.join() !== expected.join() : p[3] !== 0) wrong.push(`(${x}, ${y})`);
          }
        }
        assert.deepEqual(wrong.slice(0, 5), [], name);
      }
    },
  );
});

describe('offline', () => {
  test('after one visit the page reloads and dives with the network gone, links too', async (t) => {
    const server = await serve();
    t.after(() => server.close());
    const { context, page, errors } = await openPage(session.browser, server.url, { seconds: 1000 });
    assert.equal((await kept(page)).length, 1);
    const wanted = Object.keys(buildOf(webDir).files).sort();
    const cached = Object.keys(await cachedFiles(page))
      .map((k) => k.split('|')[1])
      .sort();
    assert.deepEqual(cached, wanted);
    assert.equal(await start(page), null);
    await page.waitFor(() => !document.getElementById('share').hidden);
    const link = await page.attribute('#dive-link', 'href');

    await goOffline(context, server);
    // The network is gone: what the worker does not keep cannot be had.
    assert.equal(
      await page.evaluate(() =>
        fetch('kelpo.html').then(
          () => 'fetched',
          () => 'failed',
        ),
      ),
      'failed',
    );
    for (const address of [server.url, server.url + 'index.html?from=home-screen']) {
      await page.goto(address);
      assert.equal(await start(page), null, address);
      assert.deepEqual((await download(page, '#save-sjis')).bytes, kelpoDive(['--seed', '1000']).out, address);
    }
    const tab = await context.newPage();
    await tab.goto(link);
    assert.deepEqual((await download(tab, '#save-sjis')).bytes, kelpoDive(['--seed', '1000']).out);
    assert.deepEqual(await errors(), []);
    await context.close();
  });

  test('a page that was never visited does not open offline', async (t) => {
    const server = await serve();
    t.after(() => server.close());
    const context = await session.browser.newContext();
    const page = await context.newPage();
    await goOffline(context, server);
    // Chromium and Firefox fail the navigation; WebKit shows its own error page.
    const failed = await page.goto(server.url, { ready: false }).then(
      () => null,
      (error) => error.message,
    );
    if (can.offline) assert.match(failed, /ERR_INTERNET_DISCONNECTED|NS_ERROR_OFFLINE/);
    assert.equal(await page.evaluate(() => document.getElementById('start')).catch(() => null), null);
    await context.close();
  });
});

describe('a new build', () => {
  // A copy of the sources, built into a folder served at one address.
  const source = join(scratch, 'source');
  const site = join(scratch, 'site');
  function build(version, change) {
    // The build's own packages (its minifier) are the tree's, not copied.
    cpSync(join(root, 'web'), join(source, 'web'), {
      recursive: true,
      filter: (from) => basename(from) !== 'node_modules',
    });
    const tools = join(source, 'web/tools/node_modules');
    if (!existsSync(tools)) symlinkSync(join(root, 'web/tools/node_modules'), tools);
    cpSync(join(root, 'app/res/kelpo_icon.txt'), join(source, 'app/res/kelpo_icon.txt'));
    cpSync(join(root, 'LICENSE'), join(source, 'LICENSE'));
    if (change) change(source);
    execFileSync(process.execPath, [
      join(source, 'web/tools/build-page.mjs'),
      join(webDir, 'kelpo.wasm'),
      site,
      version,
    ]);
    return buildOf(site);
  }

  test('replaces every file the old one kept, deletes its cache, and old links still open', async () => {
    const first = build('7.0.0');
    const { server, url: origin } = await startServer(site);
    // While `held`, the worker's script waits for it: no new worker can take
    // over, however fast it installs, before the test has seen the old build.
    let held = null;
    const front = await serveThrough(origin, (path) => (path === '/service-worker.js' ? held : null));
    const url = front.url;
    const stop = () => {
      front.close();
      server.closeAllConnections();
      server.close();
    };
    try {
      const { context, page } = await openPage(session.browser, url, { seconds: 1000 });
      await kept(page);
      assert.equal(await start(page), null);
      await page.waitFor(() => !document.getElementById('share').hidden);
      const link = await page.attribute('#dive-link', 'href');
      const dive = (await download(page, '#save-sjis')).bytes;

      // Every kind of file changes: the page, a script, the style, an icon.
      // The same version number: the files' hash alone tells the builds apart.
      const second = build('7.0.0', (dir) => {
        const edit = (name, f) => writeFileSync(join(dir, name), f(readFileSync(join(dir, name), 'utf8')));
        edit('web/page/kelpo.css', (t) => t + '\n/* next build */\n');
        // A change of code: the script is minified, a comment would not show.
        edit('web/page/share.js', (t) => t.replace('{ text }', "{ text, title: 'kelpo' }"));
        edit('app/res/kelpo_icon.txt', (t) => t.replace('#ww#.##ww#', '#rr#.##ww#'));
      });
      const changed = Object.keys(second.files).filter((f) => second.files[f] !== first.files[f]);
      assert.deepEqual(changed.sort(), [
        'icon-192.png',
        'icon-512.png',
        'icon-maskable-512.png',
        'index.html', // its tab icon
        'kelpo-page.js',
        'kelpo.css',
      ]);
      assert.notEqual(second.version, first.version);

      const styled = (p) =>
        p.evaluate(() =>
          fetch('kelpo.css')
            .then((r) => r.text())
            .then((t) => t.includes('/* next build */')),
        );
      // The next visit still shows the old build, whole, and fetches the new
      // one, which then takes over and deletes the old cache.
      let release;
      held = new Promise((done) => (release = done));
      await page.reload();
      assert.equal(await styled(page), false);
      held = null;
      release();
      const names = (keys) => keys.map((k) => k.split(' ').at(-1));
      assert.deepEqual(names(await kept(page)), [second.version]);

      // The one after shows the new build; the cache holds exactly its files.
      await page.reload();
      assert.equal(await styled(page), true);
      const cached = Object.entries(await cachedFiles(page)).map(([key, bytes]) => [...key.split('|'), bytes]);
      assert.deepEqual(names([...new Set(cached.map(([cache]) => cache))]), [second.version]);
      assert.deepEqual(
        Object.fromEntries(cached.map(([, file, bytes]) => [file, bytes])),
        Object.fromEntries(Object.keys(second.files).map((f) => [f, readFileSync(join(site, f)).toString('base64')])),
      );

      // A link made with the old build opens, offline too, on the new one.
      await goOffline(context, { close: stop });
      const tab = await context.newPage();
      await tab.goto(link);
      assert.equal(await styled(tab), true);
      assert.equal(await read.warning(tab), null);
      assert.deepEqual((await download(tab, '#save-sjis')).bytes, dive);
      await context.close();
    } finally {
      stop();
    }
  });

  test("a file that is not the build's is never kept", async () => {
    build('7.1.0');
    writeFileSync(
      join(site, 'kelpo.css'),
      readFileSync(join(site, 'kelpo.css'), 'utf8') + '\n/* changed on the host */\n',
    );
    const { server, url } = await startServer(site);
    try {
      const { context, page, errors } = await openPage(session.browser, url);
      const state = await page.evaluate(async () => {
        // The page registers its worker in a timer after it is ready (one of
        // 4 ms at most, timers nested deep being held that long): after it,
        // the same registration asked for again is the last job of the
        // queue, and its worker's install ends after the page's own.
        await new Promise((r) => setTimeout(r, 4));
        const registration = await navigator.serviceWorker.register(new URL('service-worker.js', location.href));
        const worker = registration.installing ?? registration.waiting ?? registration.active;
        await new Promise((done) => {
          const check = () => worker.state !== 'parsed' && worker.state !== 'installing' && done();
          worker.addEventListener('statechange', check);
          check();
        });
        const after = await navigator.serviceWorker.getRegistration();
        return { worker: worker.state, active: Boolean(after?.active), caches: await caches.keys() };
      });
      assert.deepEqual(state, { worker: 'redundant', active: false, caches: [] });
      assert.equal(await start(page), null);
      assert.deepEqual(await errors(), []);
      await context.close();
    } finally {
      server.close();
    }
  });

  test('the same sources give the same files, byte for byte', { skip: noBrowser }, () => {
    const a = join(scratch, 'again-a');
    const b = join(scratch, 'again-b');
    for (const out of [a, b]) {
      execFileSync(
        process.execPath,
        [join(root, 'web/tools/build-page.mjs'), join(webDir, 'kelpo.wasm'), out, '9.9.9'],
        {
          cwd: out === a ? root : tmpdir(),
        },
      );
    }
    const files = readdirSync(a).sort();
    assert.deepEqual(readdirSync(b).sort(), files);
    for (const name of files) assert.ok(readFileSync(join(a, name)).equals(readFileSync(join(b, name))), name);
  });
});

describe('a static host that sends no headers, the page in a folder', () => {
  test("the page's own meta policy holds: it works, keeps itself in its folder, and runs nothing injected", async () => {
    const types = {
      html: 'text/html',
      js: 'text/javascript',
      css: 'text/css',
      wasm: 'application/wasm',
      webmanifest: 'application/manifest+json',
      png: 'image/png',
    };
    const server = createServer((request, response) => {
      const path = new URL(request.url, 'http://x').pathname;
      const name = path === '/kelpo/' ? 'index.html' : path.slice('/kelpo/'.length);
      try {
        if (!path.startsWith('/kelpo/') || !/^[a-z0-9.-]+$/.test(name)) throw new Error("not the page's");
        const body = readFileSync(join(webDir, name));
        response
          .writeHead(200, { 'Content-Type': types[name.split('.').pop()] ?? 'application/octet-stream' })
          .end(body);
      } catch {
        response.writeHead(404).end();
      }
    });
    await new Promise((done) => server.listen(0, '127.0.0.1', done));
    try {
      const url = `http://127.0.0.1:${server.address().port}/kelpo/`;
      const headers = (await fetch(url)).headers;
      assert.equal(headers.get('content-security-policy'), null);
      const context = await session.browser.newContext();
      await context.addInitScript(() => {
        window.violations = [];
        document.addEventListener('securitypolicyviolation', (e) => window.violations.push(e.violatedDirective));
      });
      const { page, errors } = await openPage(session.browser, url, { context });
      await kept(page);
      assert.deepEqual(await page.evaluate(() => window.violations), []);
      await page.evaluate(() => {
        const script = document.createElement('script');
        script.textContent = 'window.injected = true';
        document.head.append(script);
      });
      await page.waitFor(() => window.violations.length > 0);
      assert.deepEqual(await page.evaluate(() => [typeof window.injected, window.violations]), [
        'undefined',
        ['script-src-elem'],
      ]);
      assert.match((await page.evaluate(() => caches.keys())).join(), /^kelpo \/kelpo\/ /);
      await goOffline(context, {
        close: () => {
          server.closeAllConnections();
          server.close();
        },
      });
      await page.goto(url);
      assert.equal(await start(page), null);
      assert.deepEqual(await errors(), []);
      await context.close();
    } finally {
      server.close();
    }
  });
});
