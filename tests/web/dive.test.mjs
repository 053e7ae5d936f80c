// The dive the page shows, copies and saves is kelpo-dive's, byte for byte.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { asPasted, can } from './browser.mjs';
import {
  decodeInPage,
  download,
  kelpoDive,
  openPage,
  read,
  replay,
  setClock,
  setPhrases,
  setSettings,
  settingArgs,
  settingsWith,
  shareReady,
  start,
  useBrowserAndServer,
} from './support.mjs';

const session = useBrowserAndServer();

const crlf = (text) => text.replace(/\n/g, '\r\n');

// The module answering that it has no room for a start while the tab's
// kelpoNoRoom is set, as one whose memory cannot grow does: in place before
// the page's own scripts load it.
function withoutRoom() {
  const held = (exports) => ({
    ...exports,
    kelpo_reserve_start: () => (window.kelpoNoRoom ? 0 : exports.kelpo_reserve_start()),
  });
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const real = WebAssembly[name];
    WebAssembly[name] = async (...args) => {
      const made = await real.apply(WebAssembly, args);
      if (made instanceof WebAssembly.Instance) return { exports: held(made.exports) };
      return { module: made.module, instance: { exports: held(made.instance.exports) } };
    };
  }
}

for (const [where, url] of session.targets) {
  describe(`the dive, page ${where}`, () => {
    test('a first start of the defaults is kelpo-dive --seed T, shown, saved and copied', async () => {
      const { context, page, errors } = await openPage(session.browser, url(), { seconds: 1000 });
      assert.equal(await start(page), null);
      const expected = kelpoDive(['--seed', '1000']);
      assert.equal(expected.status, 0);

      const sjis = await download(page, '#save-sjis');
      assert.deepEqual(sjis.bytes, expected.out);
      assert.match(sjis.name, /^kelpo-\d{8}-\d{4}-sjis\.txt$/); // named by local time: see output.test.mjs
      const shownText = await decodeInPage(page, expected.out);
      // A text area reports its lines with LF; what it holds is the dive.
      assert.equal(crlf(await read.output(page)), shownText);
      const utf8 = await download(page, '#save-utf8');
      assert.equal(utf8.bytes.toString('utf8'), shownText);
      assert.deepEqual(utf8.bytes, kelpoDive(['--seed', '1000'], { encoding: 'utf-8' }).out);

      await page.click('#copy');
      await page.waitFor(() => document.getElementById('status').textContent !== '');
      assert.equal(await page.text('#status'), 'コピーしました。');
      assert.equal(await page.clipboardText(), asPasted(shownText));
      assert.deepEqual(await errors(), []);
      await context.close();
    });

    test('settings and phrases of a single start reach the engine as typed', async () => {
      const cases = [
        { settings: { width: '100', height: '30', breakage: '9' }, phrases: ['ダイブ', 'ﾁｸｼｮｳー', 'abc'], seconds: 5 },
        {
          settings: { width: '30', height: '10', breakage: '0' },
          phrases: ['あいうえおかきくけこさしすせそ'],
          seconds: 4294967295,
        },
        { settings: { width: ' +60abc', height: '4294967310', breakage: '' }, phrases: ['x', ''], seconds: 77 },
      ];
      for (const c of cases) {
        const { context, page } = await openPage(session.browser, url(), { seconds: c.seconds });
        await setSettings(page, c.settings);
        await setPhrases(page, c.phrases);
        assert.equal(await start(page), null, JSON.stringify(c));
        // Phrases go in as UTF-8 arguments, through the same conversion.
        const expected = kelpoDive(['--seed', String(c.seconds), ...settingArgs(c.settings), '--', ...c.phrases], {
          encoding: 'utf-8',
        });
        assert.equal(expected.status, 0);
        const sjis = (await download(page, '#save-sjis')).bytes;
        assert.equal(await decodeInPage(page, sjis), expected.out.toString('utf8'), JSON.stringify(c));
        assert.deepEqual((await download(page, '#save-utf8')).bytes, expected.out, JSON.stringify(c));
        await context.close();
      }
    });

    test(
      'a start the memory cannot hold says so, and the session goes on as if it was never made',
      { skip: !can.scriptsFirst && "the driver runs no script before the page's own" },
      async () => {
        const context = await session.browser.newContext({});
        await context.addInitScript(withoutRoom);
        const { page, errors } = await openPage(session.browser, url(), { seconds: 3000, context });
        assert.equal(await start(page), null);
        const first = (await download(page, '#save-sjis')).bytes;
        await page.evaluate(() => (window.kelpoNoRoom = true));
        assert.equal(await start(page), 'メモリが足りないため、ダイブできませんでした。語句や設定を短くしてください。');
        await page.click('#warning-ok');
        assert.deepEqual((await download(page, '#save-sjis')).bytes, first, 'the dive on show stays');
        await page.evaluate(() => (window.kelpoNoRoom = false));
        assert.equal(await start(page), null);
        const second = (await download(page, '#save-sjis')).bytes;
        assert.deepEqual(
          Buffer.concat([first, Buffer.from('\r\n'), second]),
          kelpoDive(['--seed', '3000', '--count', '2']).out,
        );
        // The link and the command line hold the two starts made.
        await shareReady(page);
        assert.match(await page.value('#command'), /^kelpo-dive --seed 3000 --count 2$/);
        assert.deepEqual(await errors(), []);
        await context.close();
      },
    );

    test('a chain of starts carries the run number, and a changing chain matches the native engine', async () => {
      const { context, page } = await openPage(session.browser, url(), { seconds: 2000 });
      // Same texts, list and second: kelpo-dive --count prints the whole chain.
      const parts = [];
      for (let i = 0; i < 3; ++i) {
        assert.equal(await start(page), null);
        parts.push((await download(page, '#save-sjis')).bytes);
      }
      const counted = kelpoDive(['--seed', '2000', '--count', '3']);
      assert.deepEqual(
        counted.out,
        Buffer.concat([parts[0], Buffer.from('\r\n'), parts[1], Buffer.from('\r\n'), parts[2]]),
      );

      // Then settings, phrases and seconds change, with refused starts between.
      const starts = Array.from({ length: 3 }, () => ({ time: 2000, ...settingsWith(), phrases: null }));
      const defaults = await read.phrases(page);
      for (const s of starts) s.phrases = defaults;
      const steps = [
        { time: 2001, settings: { width: '80', height: '20', breakage: '5' }, phrases: null },
        { time: 2001, settings: { width: '29', height: '20', breakage: '5' }, phrases: null }, // refused
        {
          time: 2002,
          settings: { width: '40', height: '12', breakage: '9' },
          phrases: ['短い', 'ﾃｽﾄ', '012345678901234567890123456789'],
        },
        {
          time: 2003,
          settings: { width: '40', height: '12', breakage: '9' },
          phrases: ['01234567890123456789012345678901234567890'], // refused: 41 bytes
        },
        { time: 2003, settings: { width: '100', height: '30', breakage: '0' }, phrases: ['😀 絵文字', '①②', '〜¥'] },
      ];
      for (const step of steps) {
        await setClock(page, step.time);
        await setSettings(page, step.settings);
        if (step.phrases) await setPhrases(page, step.phrases);
        const warning = await start(page);
        if (warning !== null) await page.click('#warning-ok');
        starts.push({ time: step.time, ...settingsWith(step.settings), phrases: await read.phrases(page) });
        const expected = replay(starts);
        if (step.phrases && warning !== null) {
          // The new list came in through クリア, which emptied the output box.
          assert.equal(await read.output(page), '');
          continue;
        }
        assert.deepEqual((await download(page, '#save-sjis')).bytes, expected, JSON.stringify(step));
      }
      await context.close();
    });
  });
}
