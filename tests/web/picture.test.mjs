// The dive as a picture: every character in its cells whatever the font,
// and the share sheet where the browser has one.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { can } from './browser.mjs';
import { readPng } from './png.mjs';
import { download, kelpoDive, openPage, setSettings, start, useBrowserAndServer } from './support.mjs';

const session = useBrowserAndServer();

// At twice the unit: half-width cells 16 px wide, lines 36 px, a 16 px margin.
const CELL = { width: 16, height: 36, margin: 16 };

// Which cells of a code page 932 text hold a character: one cell a byte, a
// lead byte and its trail two; spaces (half- and full-width) none.
function expectedCells(bytes) {
  const rows = [];
  let row = [];
  for (let i = 0; i < bytes.length;) {
    if (bytes[i] === 0x0d && bytes[i + 1] === 0x0a) {
      rows.push(row);
      row = [];
      i += 2;
      continue;
    }
    const b = bytes[i];
    const size = (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc) ? 2 : 1;
    const blank = b === 0x20 || (b === 0x81 && bytes[i + 1] === 0x40);
    for (let k = 0; k < size; ++k) row.push(blank ? null : { first: row.length - k, size });
    i += size;
  }
  if (row.length) rows.push(row);
  return rows;
}

// Every character's cells hold ink; every empty cell is blank white.
function checkCells(png, bytes) {
  const rows = expectedCells(bytes);
  const wrong = [];
  rows.forEach((row, y) => {
    row.forEach((cell, x) => {
      if (cell && cell.first !== x) return; // the second half of a full-width character
      const span = cell ? cell.size : 1;
      let darkest = 255;
      for (let py = 0; py < CELL.height; ++py) {
        for (let px = 0; px < span * CELL.width; ++px) {
          const [r, g, b] = png.pixel(CELL.margin + x * CELL.width + px, CELL.margin + y * CELL.height + py);
          darkest = Math.min(darkest, r, g, b);
        }
      }
      if (cell ? darkest > 128 : darkest < 255) wrong.push(`row ${y} column ${x}: darkest ${darkest}`);
    });
  });
  assert.deepEqual(wrong, []);
  return rows;
}

for (const [where, url] of session.targets) {
  describe(`the picture, page ${where}`, () => {
    test('画像で保存 draws the dive cell by cell at twice the size', async () => {
      const { context, page, errors } = await openPage(session.browser, url(), { seconds: 1000 });
      assert.equal(await start(page), null);
      const saved = await download(page, '#save-png');
      assert.match(saved.name, /^kelpo-\d{8}-\d{4}\.png$/);
      const png = readPng(saved.bytes);
      assert.deepEqual(
        [png.width, png.height],
        [60 * CELL.width + 2 * CELL.margin, 14 * CELL.height + 2 * CELL.margin],
      );
      const rows = checkCells(png, kelpoDive(['--seed', '1000']).out);
      assert.equal(rows.length, 14);
      // The margin is blank too.
      for (const [x, y] of [
        [0, 0],
        [png.width - 1, png.height - 1],
        [CELL.margin - 1, 100],
      ]) {
        assert.deepEqual(png.pixel(x, y), [255, 255, 255, 255]);
      }
      assert.deepEqual(await errors(), []);
      await context.close();
    });
  });
}

describe('the picture follows the dive', () => {
  test('its size follows width and height', async () => {
    const { context, page } = await openPage(session.browser, session.server.url, { seconds: 7 });
    for (const [width, height, breakage] of [
      ['30', '10', '0'],
      ['100', '30', '9'],
      ['47', '23', '5'],
    ]) {
      await setSettings(page, { width, height, breakage });
      assert.equal(await start(page), null);
      const png = readPng((await download(page, '#save-png')).bytes);
      assert.deepEqual(
        [png.width, png.height],
        [Number(width) * CELL.width + 2 * CELL.margin, Number(height) * CELL.height + 2 * CELL.margin],
      );
      checkCells(png, (await download(page, '#save-sjis')).bytes);
    }
    await context.close();
  });

  test('an edited dive is drawn by its code page 932 widths', async () => {
    const { context, page } = await openPage(session.browser, session.server.url, { seconds: 9 });
    assert.equal(await start(page), null);
    // Half-width kana one cell, kanji two, a full-width space two and blank;
    // a W wider than its cell in most faces stays in it.
    await page.fill('#output', 'ab　ｱ漢\nｰ x\nW W');
    const png = readPng((await download(page, '#save-png')).bytes);
    assert.deepEqual([png.width, png.height], [7 * CELL.width + 2 * CELL.margin, 3 * CELL.height + 2 * CELL.margin]);
    const bytes = Buffer.from([
      0x61, 0x62, 0x81, 0x40, 0xb1, 0x8a, 0xbf, 0x0d, 0x0a, 0xb0, 0x20, 0x78, 0x0d, 0x0a, 0x57, 0x20, 0x57,
    ]);
    assert.deepEqual(
      checkCells(png, bytes).map((row) => row.map((c) => (c ? 'x' : '.')).join('')),
      ['xx..xxx', 'x.x', 'x.x'],
    );
    await context.close();
  });
});

// The stand-in must be in place before the page's own scripts run.
const noStandIn = !can.scriptsFirst && "the driver runs no script before the page's own";

describe('the share sheet', () => {
  // A stand-in for the system's sheet: it records what it was handed.
  async function withSheet(context, { files, failure }) {
    await context.addInitScript(
      ({ files: takesFiles, failure: fails }) => {
        window.shared = [];
        Object.defineProperty(navigator, 'share', {
          configurable: true,
          value: async (data) => {
            const entry = { keys: Object.keys(data).sort(), text: data.text, files: [] };
            for (const file of data.files ?? []) {
              entry.files.push({
                name: file.name,
                type: file.type,
                bytes: [...new Uint8Array(await file.arrayBuffer())],
              });
            }
            window.shared.push(entry);
            if (fails) throw new DOMException('no', fails);
          },
        });
        if (takesFiles !== undefined) {
          Object.defineProperty(navigator, 'canShare', {
            configurable: true,
            value: (data) => takesFiles || !data.files,
          });
        }
      },
      { files, failure },
    );
  }

  test('the share button is there only where the browser has a sheet', async () => {
    const { context, page } = await openPage(session.browser, session.server.url);
    const sheet = await page.evaluate(() => typeof navigator.share === 'function');
    assert.equal(await page.visible('#share-sheet'), sheet);
    await context.close();
  });

  const cases = [
    { name: 'a sheet that takes files gets the text and the picture', files: true, sent: ['files', 'text'] },
    { name: 'a sheet that takes no files gets the text', files: false, sent: ['text'] },
    { name: 'a sheet without canShare gets the text', files: undefined, sent: ['text'] },
    { name: 'a sheet closed unshared says nothing', files: true, sent: ['files', 'text'], failure: 'AbortError' },
    {
      name: 'a sheet that fails says so',
      files: true,
      sent: ['files', 'text'],
      failure: 'NotAllowedError',
      status: '共有できませんでした。',
    },
  ];
  for (const c of cases) {
    test(c.name, { skip: noStandIn }, async () => {
      const context = await session.browser.newContext();
      await withSheet(context, c);
      const { page, errors } = await openPage(session.browser, session.server.url, { seconds: 1000, context });
      assert.equal(await page.visible('#share-sheet'), true);
      await page.click('#share-sheet');
      assert.equal(await page.text('#status'), '共有するダイブがありません。');
      // The line spoke of no dive: a dive takes it away.
      assert.equal(await start(page), null);
      assert.equal(await page.text('#status'), '');
      // A line about an earlier action goes when the sheet is opened.
      await page.click('#copy');
      await page.waitFor(() => document.getElementById('status').textContent !== '');
      await page.click('#share-sheet');
      await page.waitFor(() => window.shared.length === 1);
      const [entry] = await page.evaluate(() => window.shared);
      assert.deepEqual(entry.keys, c.sent);
      assert.equal(entry.text, kelpoDive(['--seed', '1000'], { encoding: 'utf-8' }).out.toString('utf8'));
      if (c.sent.includes('files')) {
        assert.equal(entry.files.length, 1);
        assert.match(entry.files[0].name, /^kelpo-\d{8}-\d{4}\.png$/);
        assert.equal(entry.files[0].type, 'image/png');
        const saved = await download(page, '#save-png');
        assert.deepEqual(Buffer.from(entry.files[0].bytes), saved.bytes);
        readPng(saved.bytes);
      }
      await sleep(100);
      assert.equal(await page.text('#status'), c.status ?? '');
      assert.deepEqual(await errors(), []);
      await context.close();
    });
  }
});
