// The number boxes take what the dialog's take: digits as typed, full-width
// ones (an input method's) as ASCII; pasted and stored text as it is.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { can } from './browser.mjs';
import {
  engineWarning,
  kelpoDive,
  openPage,
  paste,
  read,
  settingsWith,
  start,
  useBrowserAndServer,
} from './support.mjs';

const session = useBrowserAndServer();

const hint = (page) => page.$eval('#settings-hint', (p) => (p.hidden ? null : p.textContent));

// Puts the caret in a box holding `value` at `at`.
async function caretIn(page, selector, value, at = value.length) {
  await paste(page, selector, value);
  await page.$eval(selector, (box, n) => box.setSelectionRange(n, n), at);
}

// An input method's composition (Chromium's driver makes one): each step
// shown uncommitted, then the last committed.
const compose = (page, steps) => page.compose(steps);

describe('the number boxes', () => {
  test('typed keys: digits go in, anything else is refused with its reason, full-width digits become ASCII', async () => {
    const { context, page, errors } = await openPage(session.browser, session.server.url);
    const cases = [
      { value: '', keys: '6a', shown: '6', refused: 'a' },
      { value: '1', at: 0, keys: '-', shown: '1', refused: '-' },
      { value: '14', at: 1, keys: '2 ', shown: '124', refused: ' ' },
      { value: '', insert: '６０', shown: '60', refused: null },
      { value: '', insert: '6あ0', shown: '60', refused: 'あ' },
      { value: '3', insert: 'abc', shown: '3', refused: 'abc' },
    ];
    for (const c of cases) {
      // (Only Chromium's driver puts in several characters at once.)
      if (c.insert && !can.insertText) continue;
      await caretIn(page, '#height', c.value, c.at);
      if (c.keys) await page.keyboard.type(c.keys);
      // Several characters at once, as a phone keyboard's word or a dictation.
      else await page.keyboard.insertText(c.insert);
      assert.equal(await page.value('#height'), c.shown, JSON.stringify(c));
      const said = await hint(page);
      if (c.refused === null) assert.equal(said, null, JSON.stringify(c));
      else assert.equal(said, `「${c.refused}」は入力できません。数字だけを入力できます。`, JSON.stringify(c));
    }
    // The next digit that goes in takes the reason away, as leaving the box does.
    await caretIn(page, '#height', '3');
    await page.keyboard.type('a');
    assert.notEqual(await hint(page), null);
    await page.keyboard.type('0');
    assert.equal(await hint(page), null);
    await page.keyboard.type('x');
    assert.notEqual(await hint(page), null);
    await page.focus('#breakage');
    assert.equal(await hint(page), null);
    // What went in is stored as shown.
    await page.reload();
    assert.equal(await page.value('#height'), '30');
    assert.equal(await page.attribute('#width', 'inputmode'), 'numeric');
    assert.deepEqual(await errors(), []);
    await context.close();
  });

  test(
    "an input method's full-width digits are left alone while composed and go in as ASCII, where the caret was",
    { skip: !can.ime && 'the driver makes no composition' },
    async () => {
      const { context, page, errors } = await openPage(session.browser, session.server.url, { seconds: 1000 });
      await caretIn(page, '#width', '');
      assert.deepEqual(await compose(page, ['６', '６０']), ['６', '６０']);
      assert.equal(await page.value('#width'), '60');
      assert.equal(await hint(page), null);
      // In the middle of what the box holds: "14" with the caret after the 1.
      await caretIn(page, '#height', '14', 1);
      await compose(page, ['２']);
      assert.equal(await page.value('#height'), '124');
      assert.equal(await page.$eval('#height', (box) => box.selectionStart), 2);
      // A composed word is not a number: it does not go in, and the box says why.
      await compose(page, ['あ', 'あい']);
      assert.equal(await page.value('#height'), '124');
      assert.equal(await hint(page), '「あい」は入力できません。数字だけを入力できます。');
      // Composed 60 dives as 60 does.
      await paste(page, '#height', '14');
      assert.equal(await start(page), null);
      assert.deepEqual(
        Buffer.from(await page.$eval('#output', (box) => box.value.replace(/\n/g, '\r\n'))),
        kelpoDive(['--seed', '1000'], { encoding: 'utf-8' }).out,
      );
      assert.deepEqual(await errors(), []);
      await context.close();
    },
  );

  test('pasted and stored texts are kept as they are, and the engine reads them as the dialog does', async () => {
    const { context, page } = await openPage(session.browser, session.server.url);
    // A real paste, from the clipboard with the keyboard.
    await page.copyToClipboard('６０');
    await caretIn(page, '#width', '');
    await page.keyboard.press('Control+V');
    assert.equal(await page.value('#width'), '６０');
    assert.equal(await start(page), engineWarning(['--width=６０']));
    await page.click('#warning-ok');
    // Stored by an earlier page, or by another tab.
    await page.evaluate(() =>
      localStorage.setItem(
        'kelpo.form',
        JSON.stringify({ version: 1, settings: ['x60', '１４', '3'], phrases: ['a'] }),
      ),
    );
    await page.reload();
    assert.deepEqual(await read.settings(page), settingsWith({ width: 'x60', height: '１４', breakage: '3' }));
    assert.equal(await hint(page), null);
    await context.close();
  });
});
