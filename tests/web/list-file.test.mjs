// The list to and from a file in the page: picked or dropped, refused with
// its reason, saved in both encodings and opened again as the same list.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { download, openPage, read, serveThrough, settingsWith, useBrowserAndServer } from './support.mjs';

const session = useBrowserAndServer();

// A file handed to the page as a picker or a drop hands it: `how` is
// 'picker' or 'drop' (then whether the page took the dragover and the drop).
async function give(page, how, name, bytes) {
  return page.evaluate(
    ({ how, name, bytes }) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], name, { type: 'text/plain' }));
      if (how === 'picker') {
        const input = document.getElementById('list-file');
        input.files = transfer.files;
        input.dispatchEvent(new Event('change', { bubbles: true }));
      } else {
        // Whether the page took each (the browser would open the file otherwise).
        return ['dragover', 'drop'].map(
          (type) =>
            !document.body.dispatchEvent(
              new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }),
            ),
        );
      }
      return null;
    },
    { how, name, bytes: [...bytes] },
  );
}

const said = (page, text) => page.waitFor((t) => document.getElementById('status').textContent.includes(t), text);

describe('the list as a file', () => {
  for (const how of ['picker', 'drop']) {
    test(`a file opened by the ${how} becomes the list, and goes back with undo`, async () => {
      const { context, page, errors } = await openPage(session.browser, session.server.url);
      const before = await read.phrases(page);
      // Shift-JIS, CR LF: ぬるぽ, ｶﾞｯ.
      await give(page, how, 'リスト.txt', Buffer.from('82CA82E982DB0D0AB6DEAF0D0A', 'hex'));
      await said(page, '「リスト.txt」 を開きました（Shift-JIS、2 件）。');
      assert.deepEqual(await read.phrases(page), ['ぬるぽ', 'ｶﾞｯ']);
      assert.deepEqual(await read.settings(page), settingsWith(), 'the settings stay');
      assert.equal(await page.visible('#status-undo'), true);
      await page.click('#status-undo');
      assert.deepEqual(await read.phrases(page), before);
      // A file refused leaves the list as it is and says why.
      await give(page, how, 'unicode.txt', Buffer.from('\ufeffa', 'utf16le'));
      await page.waitFor(() => document.getElementById('warning').open);
      assert.equal(
        await read.warning(page),
        '「unicode.txt」 は UTF-16 です。UTF-8 か Shift-JIS で保存し直してください。',
      );
      await page.click('#warning-ok');
      assert.deepEqual(await read.phrases(page), before);
      assert.deepEqual(await errors(), []);
      await context.close();
    });
  }

  test('the list saved as UTF-8 and as Shift-JIS opens again as the same list', async () => {
    const { context, page } = await openPage(session.browser, session.server.url);
    const list = ['おつかれ', ' a ', '', 'ﾁｸｼｮｳ'];
    await give(page, 'drop', 'list.txt', Buffer.from(list.map((p) => p + '\n').join('')));
    await said(page, '件）。');
    assert.deepEqual(await read.phrases(page), list);
    const utf8 = await download(page, '#save-list-utf8');
    assert.equal(utf8.name, 'kelpo-list-utf8.txt');
    assert.deepEqual(utf8.bytes, Buffer.from(list.map((p) => p + '\r\n').join('')));
    const sjis = await download(page, '#save-list-sjis');
    assert.equal(sjis.name, 'kelpo-list-sjis.txt');
    for (const file of [utf8, sjis]) {
      await page.click('#clear');
      await give(page, 'picker', file.name, file.bytes);
      await said(page, `「${file.name}」 を開きました`);
      assert.deepEqual(await read.phrases(page), list, file.name);
    }
    // What Shift-JIS lacks is said when it is saved.
    await page.fill('#phrase-input', 'おつかれ🍣');
    await page.press('#phrase-input', 'Enter');
    await download(page, '#save-list-sjis');
    await said(page, '🍣 は Shift-JIS にない文字なので、ファイルでは ? になりました。');
    await context.close();
  });

  test('a file dropped before the page is ready is taken, and opens once it is', async () => {
    let release;
    const held = new Promise((done) => {
      release = done;
    });
    const holding = await serveThrough(session.server.url, (path) => (path === '/kelpo.wasm' ? held : null));
    const context = await session.browser.newContext();
    const page = await context.newPage();
    await page.goto(holding.url, { ready: false });
    await page.waitFor(() => document.readyState !== 'loading');
    assert.deepEqual(await give(page, 'drop', 'early.txt', Buffer.from('早い\n')), [true, true]);
    release();
    await page.ready();
    await said(page, '「early.txt」 を開きました');
    assert.deepEqual(await read.phrases(page), ['早い']);
    await context.close();
    await holding.close();
  });
});
