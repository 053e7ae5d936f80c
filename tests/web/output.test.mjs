// What the page says beside the dive: the status line of the state it was
// said for, the dive's size for a board, a box as tall as the dive, the
// folded command, files named by the local time, links that stay on disk.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { download, kelpoDive, openPage, setSettings, shareReady, start, useBrowserAndServer } from './support.mjs';

const session = useBrowserAndServer();

const status = (page) => page.text('#status');
const said = (page) => page.waitFor(() => document.getElementById('status').textContent !== '');

describe('beside the dive', () => {
  test('a line in the status line goes when what it spoke of changes', async () => {
    const { context, page, errors } = await openPage(session.browser, session.server.url);
    await page.click('#copy');
    assert.equal(await status(page), 'コピーするダイブがありません。');
    assert.equal(await start(page), null);
    assert.equal(await status(page), '', 'a dive came');
    // Each change of the dive: edited, a new one, cleared (which says so itself).
    const changes = [
      [() => page.type('#output', 'x'), ''],
      [() => start(page), ''],
      [() => page.click('#clear'), 'リスト、入力欄、ダイブの欄を空にしました。'],
    ];
    for (const [change, line] of changes) {
      await page.click('#copy');
      await said(page);
      await change();
      assert.equal(await status(page), line, String(change));
    }
    // A line about the form stays while only the dive changes, and goes
    // with the form's next change.
    await page.click('#defaults');
    assert.equal(await start(page), null);
    assert.equal(await status(page), '初期設定に戻しました。');
    await page.type('#breakage', '1');
    assert.equal(await status(page), '');
    assert.deepEqual(await errors(), []);
    await context.close();
  });

  test("the dive's lines and Shift-JIS bytes are those of the saved file, edited too", async () => {
    const { context, page } = await openPage(session.browser, session.server.url, { seconds: 1000 });
    assert.equal(await page.visible('#output-size'), false);
    assert.equal(await start(page), null);
    const dive = kelpoDive(['--seed', '1000']).out;
    assert.equal(await page.text('#output-size'), `14 行、${dive.length.toLocaleString('ja-JP')} バイト（Shift-JIS）`);
    // Edits: a full-width character, a character outside the code page (one
    // byte, "?"), a last line without its line break, three lines of text.
    const edits = [
      { append: 'あ', lines: 15 },
      { append: '😀\n', lines: 15 },
      { trim: true, lines: 15 },
      { whole: 'a\nｱ\nア', lines: 3 },
    ];
    for (const edit of edits) {
      await page.$eval(
        '#output',
        (box, { append, trim, whole }) => {
          if (append) box.value += append;
          if (trim) box.value = box.value.trimEnd();
          if (whole) box.value = whole;
          box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText' }));
        },
        edit,
      );
      const saved = (await download(page, '#save-sjis')).bytes;
      assert.equal(
        await page.text('#output-size'),
        `${edit.lines} 行、${saved.length.toLocaleString('ja-JP')} バイト（Shift-JIS）`,
        JSON.stringify(edit),
      );
    }
    await page.click('#clear');
    assert.equal(await page.visible('#output-size'), false);
    await context.close();
  });

  test('the box is as tall as its dive, within the screen, on a phone and a desktop', async () => {
    for (const viewport of [
      { width: 360, height: 740 },
      { width: 1280, height: 900 },
    ]) {
      const { context, page } = await openPage(session.browser, session.server.url, { viewport });
      for (const height of ['10', '14', '30']) {
        await setSettings(page, { width: '100', height });
        assert.equal(await start(page), null);
        const box = await page.$eval('#output', (b) => ({
          shown: b.clientHeight,
          text: b.scrollHeight,
          whole: b.offsetHeight,
          screen: innerHeight,
          row: parseFloat(getComputedStyle(b).lineHeight),
        }));
        const where = `${viewport.width}, height ${height}`;
        assert.ok(box.whole <= box.screen, `${where}: taller than the screen ${JSON.stringify(box)}`);
        // All of it shown where the screen has room, and no more than a
        // line's room below it.
        if (box.text + box.whole - box.shown < box.screen * 0.75) {
          assert.ok(box.text <= box.shown, `${where}: does not show the whole dive ${JSON.stringify(box)}`);
        }
        assert.ok(box.shown <= box.text + box.row, `${where}: empty room below the dive ${JSON.stringify(box)}`);
      }
      await context.close();
    }
  });

  test('the shell command is folded away under a line that says what it is, at every width', async () => {
    for (const viewport of [
      { width: 360, height: 740 },
      { width: 1280, height: 900 },
    ]) {
      const { context, page } = await openPage(session.browser, session.server.url, { viewport, seconds: 1000 });
      assert.equal(await start(page), null);
      await shareReady(page);
      assert.equal(await page.visible('#command-box summary'), true);
      assert.match(await page.text('#command-box summary'), /kelpo-dive のコマンド/);
      assert.equal(await page.visible('#command'), false, `${viewport.width}: folded`);
      await page.click('#command-box summary');
      assert.equal(await page.visible('#command'), true, `${viewport.width}: unfolded`);
      assert.equal(await page.value('#command'), 'kelpo-dive --seed 1000');
      await context.close();
    }
  });

  test("saved files are named by the dive's local date and time", async () => {
    // 2026-12-19 14:15:59 in Tokyo.
    const seconds = Date.UTC(2026, 11, 19, 5, 15, 59) / 1000;
    const context = await session.browser.newContext({ timezone: 'Asia/Tokyo' });
    const { page } = await openPage(session.browser, session.server.url, { seconds, context });
    assert.equal(await start(page), null);
    const names = [];
    for (const button of ['#save-sjis', '#save-utf8', '#save-png']) names.push((await download(page, button)).name);
    assert.deepEqual(names, [
      'kelpo-20261219-1415-sjis.txt',
      'kelpo-20261219-1415-utf8.txt',
      'kelpo-20261219-1415.png',
    ]);
    await context.close();
  });

  for (const [where, url] of session.targets) {
    test(`a link from a page on disk says it opens only on this device, page ${where}`, async () => {
      const { context, page } = await openPage(session.browser, url());
      assert.equal(await start(page), null);
      await shareReady(page);
      const note = await page.$eval('#link-here-only', (p) => (p.hidden ? null : p.textContent));
      if (where === 'served') assert.equal(note, null);
      else assert.equal(note, 'このリンクはこの端末のファイル kelpo.html を開くので、この端末でしか開けません。');
      // The link still goes to this page.
      assert.ok((await page.attribute('#dive-link', 'href')).startsWith((await page.url()).split('#')[0] + '#'));
      await context.close();
    });
  }
});
