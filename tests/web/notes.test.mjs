// What the page says before the start and beside a refusal: characters
// Shift-JIS lacks shown as they will come out, a phrase too wide for the
// width marked with its bytes, a warning's line saying what is wrong.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { encodeHistory } from '../../web/page/history.js';
import {
  engineWarning,
  loadPhrases,
  openPage,
  setPhrases,
  setSettings,
  settingsWith,
  start,
  useBrowserAndServer,
} from './support.mjs';

const session = useBrowserAndServer();

// Each row's text, mark and description.
const rows = (page) =>
  page.$$eval('#phrases li', (items) =>
    items.map((li) => [li.textContent, li.dataset.mark ?? null, li.getAttribute('aria-description')]),
  );
const detail = (page) => page.$eval('#warning-detail', (p) => (p.hidden ? null : p.textContent));

describe('notes on phrases', () => {
  test('a phrase with characters Shift-JIS lacks is marked, and the input box names them, the dive unchanged', async () => {
    const { context, page } = await openPage(session.browser, session.server.url);
    await page.fill('#phrase-input', 'おつかれ🍣');
    assert.equal(await page.text('#phrase-input-note'), '🍣 は Shift-JIS にない文字なので、ダイブでは ? になります。');
    await page.press('#phrase-input', 'Enter');
    await page.fill('#phrase-input', 'ok ¥〜?');
    assert.equal(
      await page.visible('#phrase-input-note'),
      false,
      'what the code page takes in a form of its own is no loss',
    );
    const [top, second] = await rows(page);
    assert.deepEqual(top, ['おつかれ🍣', '🍣→?', '🍣 は Shift-JIS にない文字なので、ダイブでは ? になります。']);
    assert.deepEqual(second, ['なんで買ったんだろう？', null, null]);
    // Stored, or from a link, the same.
    await loadPhrases(page, ['🍣🍺🍣😀🎉', 'ふつう']);
    assert.deepEqual((await rows(page))[0].slice(0, 2), ['🍣🍺🍣😀🎉', '🍣🍺😀…→?']);
    assert.equal(await start(page), null, 'nothing is refused');
    await context.close();
  });

  test('a phrase wider than the width carries its bytes, kept true as the width changes', async () => {
    const { context, page } = await openPage(session.browser, session.server.url);
    const wide = 'ダイブ開始ダイブ開始ダイブ開始ダ'; // 32 bytes
    await setPhrases(page, ['ok', wide]);
    await setSettings(page, { width: '30' });
    assert.deepEqual((await rows(page))[1].slice(0, 2), [wide, '32 バイト']);
    assert.match((await rows(page))[1][2], /Shift-JIS で 32 バイトあり、横サイズ 30 より長い/);
    await setSettings(page, { width: '32' });
    assert.deepEqual((await rows(page))[1].slice(0, 2), [wide, null]);
    // While the width is out of its range, its own warning comes first: no marks.
    await setSettings(page, { width: '3' });
    assert.deepEqual((await rows(page))[1].slice(0, 2), [wide, null]);
    await context.close();
  });
});

describe("the warning's line", () => {
  const cases = [
    {
      what: 'a phrase too long: its place, its first characters, its bytes and the width',
      settings: { width: '30' },
      phrases: ['ok', 'ダイブ開始ダイブ開始ダイブ開始ダ'],
      line: 'リストの 2 番目「ダイブ開始ダイブ開始…」は Shift-JIS で 32 バイトあり、横サイズ 30 より長いです。',
      args: ['--width', '30', 'ok', 'ダイブ開始ダイブ開始ダイブ開始ダ'],
    },
    {
      what: 'a setting: its text, how it reads, and its range',
      settings: { height: ' 9x' },
      phrases: ['ok'],
      line: /「 9x」（9 と読みます）で、10 から 30 の範囲にありません。$/,
      args: ['--height', ' 9x', 'ok'],
    },
    {
      what: 'no phrases',
      settings: {},
      phrases: [],
      line: 'リストが空です。',
      args: ['--phrases', '/dev/null'],
    },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const { context, page } = await openPage(session.browser, session.server.url);
      await setPhrases(page, c.phrases);
      await setSettings(page, c.settings);
      const warning = await start(page);
      assert.equal(warning, engineWarning(c.args), "the warning itself is the engine's, as it is");
      if (typeof c.line === 'string') assert.equal(await detail(page), c.line);
      else assert.match(await detail(page), c.line);
      await page.click('#warning-ok');
      await context.close();
    });
  }

  test('too many phrases: the count and the limit, at the start and past the warning count', async () => {
    const { context, page } = await openPage(session.browser, session.server.url);
    await loadPhrases(
      page,
      Array.from({ length: 257 }, (_, i) => String(i)),
    );
    assert.notEqual(await start(page), null);
    assert.equal(await detail(page), 'リストに 257 件あります。ダイブできるのは 256 件までです。');
    await page.click('#warning-ok');
    await loadPhrases(
      page,
      Array.from({ length: 32 }, (_, i) => String(i)),
    );
    await page.fill('#phrase-input', 'もう一つ');
    await page.press('#phrase-input', 'Enter');
    assert.equal(
      await detail(page),
      'リストが 33 件になりました（32 件を超えると知らせます。ダイブできるのは 256 件まで）。',
    );
    await page.click('#warning-ok');
    // A warning with nothing to add has no line.
    await page.click('#help');
    assert.equal(await detail(page), null);
    await context.close();
  });

  test('a link whose last start was refused says what was wrong with it', async () => {
    const starts = [{ time: 10, ...settingsWith({ breakage: '12' }), phrases: ['ok'] }];
    const { context, page } = await openPage(session.browser, session.server.url + '#' + (await encodeHistory(starts)));
    assert.match(await detail(page), /「12」で、0 から 9 の範囲にありません。$/);
    await context.close();
  });
});
