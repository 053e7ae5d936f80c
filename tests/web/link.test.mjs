// The link replays the page's history on a fresh engine; the command line
// prints the same dive; the list and settings survive a reload.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { rmSync } from 'node:fs';
import { dirname } from 'node:path';
import { inflateRawSync } from 'node:zlib';
import { describe, test } from 'node:test';

import { LINK_VERSION, encodeHistory } from '../../web/page/history.js';
import {
  diveTool,
  download,
  engineWarning,
  fillStorage,
  loadPhrases,
  openPage,
  read,
  replay,
  setClock,
  setPhrases,
  setSettings,
  settingNames,
  settingsOf,
  settingsWith,
  shareReady,
  start,
  useBrowserAndServer,
} from './support.mjs';
import { OLD_LINKS } from './old-link.mjs';

const session = useBrowserAndServer();

async function linkOf(page) {
  await shareReady(page);
  return page.attribute('#dive-link', 'href');
}

// Opens a link in a context of its own (no storage, a clock far away).
async function openLink(link) {
  const opened = await openPage(session.browser, link, { seconds: 999999 });
  return opened;
}

// The shown command, run by a shell with kelpo-dive on its path (bash, for
// the $'…' of phrases with line breaks).
function runCommand(command) {
  const run = spawnSync('bash', ['-c', command], {
    env: { ...process.env, PATH: `${dirname(diveTool)}:${process.env.PATH}` },
    maxBuffer: 1 << 24,
  });
  assert.equal(run.status, 0, `${command}: ${run.stderr}`);
  return run.stdout;
}

describe('the link and the command line', () => {
  for (const [where, url] of session.targets) {
    test(`a first start opens again in a fresh context, page ${where}`, async () => {
      const { context, page } = await openPage(session.browser, url(), { seconds: 1234 });
      assert.equal(await start(page), null);
      const bytes = (await download(page, '#save-sjis')).bytes;
      const link = await linkOf(page);
      assert.ok(link.startsWith(url()) && link.includes(`#${LINK_VERSION}.`), link);
      assert.equal(await page.value('#command'), 'kelpo-dive --seed 1234');
      assert.deepEqual(runCommand(await page.value('#command')), (await download(page, '#save-utf8')).bytes);
      await context.close();

      const other = await openLink(link);
      assert.deepEqual((await download(other.page, '#save-sjis')).bytes, bytes);
      assert.equal(await other.page.attribute('#dive-link', 'href'), link);
      assert.deepEqual(await other.errors(), []);
      await other.context.close();
    });
  }

  test('a chain with changing settings, phrases and a refused start replays exactly', async () => {
    const { context, page } = await openPage(session.browser, session.server.url, { seconds: 100 });
    const starts = [];
    const step = async (seconds, settings, phrases) => {
      await setClock(page, seconds);
      await setSettings(page, settings);
      if (phrases) await setPhrases(page, phrases);
      const warning = await start(page);
      if (warning !== null) await page.click('#warning-ok');
      starts.push({ time: seconds, ...settingsWith(settings), phrases: await read.phrases(page) });
      return warning;
    };
    const narrow = { width: '40', height: '25', breakage: '7' };
    assert.equal(await step(100, {}), null);
    assert.equal(await step(100, { width: '90', height: '25', breakage: '7' }), null);
    // Refused after its phrases went into the slots: the second is too long.
    assert.notEqual(await step(101, narrow, ['ok', 'x'.repeat(41), 'never']), null);
    assert.equal(await step(102, narrow, ['ｵﾏｴﾓﾅｰ', "it's", '<b>bold</b>']), null);
    assert.equal(await step(102, narrow), null);

    const bytes = (await download(page, '#save-sjis')).bytes;
    assert.deepEqual(bytes, replay(starts));
    assert.equal(await page.visible('#command-box'), false); // no one command makes this chain
    const link = await linkOf(page);
    await context.close();
    // Every start is in it, the refused one too; an unchanged list is not repeated.
    const packed = Buffer.from(link.split(`#${LINK_VERSION}.`)[1], 'base64url');
    const history = JSON.parse(inflateRawSync(packed.subarray(0, -4)));
    assert.deepEqual(history.settings, settingNames);
    assert.deepEqual(
      history.starts.map((row) => row.length),
      [3, 2, 3, 3, 2],
    );

    const other = await openLink(link);
    assert.deepEqual((await download(other.page, '#save-sjis')).bytes, bytes);
    // The next start there goes on from the same engine state.
    await setClock(other.page, 103);
    assert.equal(await start(other.page), null);
    const next = await read.phrases(other.page);
    const settings = await read.settings(other.page);
    assert.deepEqual(
      (await download(other.page, '#save-sjis')).bytes,
      replay([...starts, { time: 103, ...settings, phrases: next }]),
    );
    await other.context.close();
  });

  test('a command line quotes every text safely and prints the same dive', async () => {
    const { context, page } = await openPage(session.browser, session.server.url, { seconds: 4242 });
    rmSync('/tmp/kelpo-pwned', { force: true });
    const phrases = ["it's", '$(touch /tmp/kelpo-pwned)', '`id`', '-rf', '', ' spaced ', '"q"', '\\', 'ﾇﾎﾞ'];
    await setSettings(page, { width: ' 50;x', height: '12', breakage: '0' });
    await setPhrases(page, phrases);
    for (let i = 0; i < 3; ++i) assert.equal(await start(page), null); // one second, three starts
    await shareReady(page);
    const command = await page.value('#command');
    assert.match(command, /--count 3/);
    assert.equal(await page.text('#command-note'), '3 回分のダイブを空行で区切って出し、最後がこのダイブです。');
    const printed = runCommand(command);
    const last = (await download(page, '#save-utf8')).bytes;
    assert.deepEqual(printed.subarray(printed.length - last.length), last);
    assert.equal(spawnSync('test', ['-e', '/tmp/kelpo-pwned']).status, 1);
    await context.close();
  });

  test('phrases with line breaks and controls (from stored data) get a command that prints the same dive', async () => {
    const { context, page } = await openPage(session.browser, session.server.url, { seconds: 31 });
    await loadPhrases(page, ['改\n行', 'CR\rだけ', 'x\r\n', '\ttab\x1b', "it's\n"]);
    assert.equal(await start(page), null);
    await shareReady(page);
    const command = await page.value('#command');
    assert.match(command, /\$'改\\n行'/);
    assert.match(await page.text('#command-note'), /\$'…'/);
    assert.deepEqual(runCommand(command), (await download(page, '#save-utf8')).bytes);
    await context.close();
  });

  test('a link longer than 8 KB is refused, never cut', async () => {
    const { context, page } = await openPage(session.browser, session.server.url, { seconds: 7 });
    const phrases = Array.from({ length: 256 }, () => randomBytes(45).toString('base64'));
    await setSettings(page, { width: '100', height: '30' });
    await loadPhrases(page, phrases);
    assert.equal(await start(page), null);
    await shareReady(page);
    assert.equal(await page.visible('#dive-link'), false);
    assert.equal(await page.attribute('#dive-link', 'href'), null);
    assert.match(await page.text('#link-refused'), /8,192 文字を超えるので作れません/);
    await context.close();
  });

  test('another link opened in the same tab replays on a fresh engine', async () => {
    const { context, page } = await openPage(session.browser, session.server.url, { seconds: 50 });
    assert.equal(await start(page), null);
    const first = (await download(page, '#save-sjis')).bytes;
    const firstLink = await linkOf(page);
    await setClock(page, 60);
    assert.equal(await start(page), null);
    assert.notDeepEqual((await download(page, '#save-sjis')).bytes, first);
    // The page loads again for it: the next document is another.
    await page.evaluate((link) => {
      window.kelpoEarlierDocument = true;
      location.href = link;
    }, firstLink);
    await page.waitFor(() => !window.kelpoEarlierDocument && document.documentElement.hasAttribute('data-ready'));
    await page.ready();
    assert.deepEqual((await download(page, '#save-sjis')).bytes, first);
    await context.close();
  });

  for (const [where, url] of session.targets) {
    test(`links of every version, today's too, open to the same dive, page ${where}`, async () => {
      for (const { fragment, starts } of OLD_LINKS) {
        const { context, page, errors } = await openPage(session.browser, url() + '#' + fragment);
        assert.equal(await read.warning(page), null);
        assert.deepEqual((await download(page, '#save-sjis')).bytes, replay(starts), fragment);
        // Its link is made again in today's version, for the same history.
        const again = await linkOf(page);
        assert.match(again, new RegExp(`#${LINK_VERSION}\\.`));
        // Its list and settings are on offer as the link left them.
        const last = starts[starts.length - 1];
        await page.click('#take-link-form');
        assert.deepEqual(await read.settings(page), settingsWith(settingsOf(last)), fragment);
        assert.deepEqual(await read.phrases(page), last.phrases, fragment);
        const { page: reopened } = await openPage(session.browser, again, { context });
        assert.deepEqual((await download(reopened, '#save-sjis')).bytes, replay(starts), again);
        assert.deepEqual(await errors(), []);
        await context.close();
      }
    });
  }

  test("a link whose last start was refused shows that start's warning, as the dialog did", async () => {
    const at = (time, width, height, phrases = ['ﾇﾎﾞ']) => ({ time, ...settingsWith({ width, height }), phrases });
    const cases = [
      { starts: [at(1, '1', '14')], warning: engineWarning(['--width=1']), dive: null },
      { starts: [at(1, '1', '14'), at(2, '60', '99')], warning: engineWarning(['--height=99']), dive: null },
      {
        starts: [at(1, '60', '14'), at(2, '60', '14', [])],
        warning: engineWarning(['--phrases', '/dev/null']),
        dive: [at(1, '60', '14')],
      },
    ];
    for (const c of cases) {
      const link = session.server.url + '#' + (await encodeHistory(c.starts));
      const { context, page } = await openLink(link);
      assert.equal(await read.warning(page), c.warning, JSON.stringify(c.starts));
      await page.click('#warning-ok');
      if (c.dive) assert.deepEqual((await download(page, '#save-sjis')).bytes, replay(c.dive));
      else assert.equal(await read.output(page), '');
      await context.close();
    }
  });

  test('a link that cannot be read warns and leaves a working page', async () => {
    const made = await openPage(session.browser, session.server.url, { seconds: 321 });
    assert.equal(await start(made.page), null);
    const link = await linkOf(made.page);
    await made.context.close();
    // One character changed in the middle of the history.
    const at = link.indexOf(`#${LINK_VERSION}.`) + 20;
    const damaged = link.slice(0, at) + (link[at] === 'A' ? 'B' : 'A') + link.slice(at + 1);
    for (const address of [session.server.url + '#1.not-a-history', damaged]) {
      const { context, page } = await openPage(session.browser, address);
      assert.equal(await read.warning(page), 'このリンクは読めませんでした。', address);
      await page.click('#warning-ok');
      assert.equal(await read.focus(page), 'phrase-input', address);
      assert.equal(await read.output(page), '');
      assert.equal(await start(page), null);
      await context.close();
    }
  });

  test("a link's long list taken up on a full storage stays on the page, and the visitor's own comes back from it", async () => {
    const phrases = Array.from({ length: 100000 }, (_, i) => `リンク${i}`);
    const link = session.server.url + '#' + (await encodeHistory([{ time: 10, ...settingsWith(), phrases }]));
    const { context, page } = await openPage(session.browser, session.server.url, { seconds: 20 });
    await page.fill('#phrase-input', '自分の');
    await page.press('#phrase-input', 'Enter');
    const own = await read.phrases(page);
    await fillStorage(page, 'other.');
    const tab = await context.newPage();
    await tab.goto(link);
    // Its start had too many phrases: that warning first.
    assert.notEqual(await read.warning(tab), null);
    await tab.click('#warning-ok');
    await tab.click('#take-link-form');
    assert.equal(await tab.visible('#notice-unsaved'), true);
    // The visitor's own form, with no room in storage, is kept by the page.
    assert.equal(await tab.visible('#notice-own'), true);
    await tab.focus('#phrases');
    await tab.keyboard.press('End');
    assert.equal(
      await tab.$eval(
        '#phrases',
        (list) => document.getElementById(list.getAttribute('aria-activedescendant')).textContent,
      ),
      phrases.at(-1),
    );
    await tab.click('#bring-own-back');
    assert.deepEqual(await read.phrases(tab), own);
    assert.equal(await tab.visible('#notice-unsaved'), false);
    await tab.reload();
    assert.deepEqual(await read.phrases(tab), own);
    await context.close();
  });

  test('a reload keeps the list and the settings; the defaults action brings the defaults back', async () => {
    const { context, page } = await openPage(session.browser, session.server.url);
    const defaults = await read.phrases(page);
    const settings = settingsWith({ width: '77', height: '22', breakage: '1' });
    await setSettings(page, settings);
    await page.fill('#phrase-input', '残る');
    await page.press('#phrase-input', 'Enter');
    await page.dblclick('#phrases li:nth-child(2)');
    const kept = await read.phrases(page);
    await page.reload();
    assert.deepEqual(await read.phrases(page), kept);
    assert.deepEqual(await read.settings(page), settings);

    await page.click('#defaults');
    assert.deepEqual(await read.phrases(page), defaults);
    assert.deepEqual(await read.settings(page), settingsWith());
    await page.reload();
    assert.deepEqual(await read.phrases(page), defaults);
    await context.close();
  });
});
