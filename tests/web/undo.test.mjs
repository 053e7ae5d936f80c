// Every change of the list and the settings can be undone and redone, by the
// keys outside the text boxes and by the buttons; the status line offers it
// after 「クリア」 and 「初期設定に戻す」.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { encodeHistory } from '../../web/page/history.js';
import { openPage, read, setSettings, settingsWith, start, useBrowserAndServer } from './support.mjs';

const session = useBrowserAndServer();

// What undo brings back: the list, the settings and the input box.
const form = async (page) => ({
  phrases: await read.phrases(page),
  settings: await read.settings(page),
  input: await read.input(page),
});
// The list and the settings: what is typed in the input box is no step.
const listAndSettings = async (page) => {
  const { phrases, settings } = await form(page);
  return { phrases, settings };
};

const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('kelpo.form')));

describe('undo and redo', () => {
  test('each change goes back and comes again, step by step, by the keys and the buttons', async () => {
    const { context, page, errors } = await openPage(session.browser, session.server.url);
    const seen = [await listAndSettings(page)];
    const inputs = [];
    const changes = [
      async () => {
        await page.fill('#phrase-input', 'おつかれ');
        await page.press('#phrase-input', 'Enter');
      },
      async () => {
        // The third item taken back into the input box, which held おつかれ.
        await page.focus('#phrases');
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('Enter');
      },
      async () => {
        await setSettings(page, { width: '40' });
        await page.focus('#phrases'); // the edit is made once the box is left
      },
      () => page.click('#clear'),
      async () => {
        await page.fill('#phrase-input', 'ｶﾞｯ');
        await page.press('#phrase-input', 'Enter');
      },
      () => page.click('#defaults'),
    ];
    for (const change of changes) {
      await change();
      seen.push(await listAndSettings(page));
      inputs.push(await read.input(page));
    }
    assert.deepEqual(seen[4].phrases, []);
    // The input box as a take-back and 「クリア」 left it, and as they found it.
    const inputAfter = { 2: inputs[1], 4: '' };
    const inputBefore = { 2: 'おつかれ', 4: inputs[2] };
    // Back to the start: the status line's button, the page's button, the keys.
    const undoes = [
      () => page.click('#status-undo'),
      () => page.click('#undo'),
      () => page.press('#phrases', 'Control+z'),
      () => page.press('#start', 'Control+z'),
      () => page.click('#undo'),
      () => page.press('#phrases', 'Control+z'),
    ];
    for (let i = seen.length - 1; i > 0; --i) {
      await undoes[seen.length - 1 - i]();
      assert.deepEqual(await listAndSettings(page), seen[i - 1], `undo to step ${i - 1}`);
      if (i in inputBefore) assert.equal(await read.input(page), inputBefore[i], `the input box, step ${i} undone`);
      assert.deepEqual((await stored(page)).lists[0].phrases, seen[i - 1].phrases, 'the form as stored follows');
    }
    assert.equal(await page.attribute('#undo', 'disabled'), '', 'nothing left to undo');
    await page.press('#phrases', 'Control+z');
    assert.deepEqual(await listAndSettings(page), seen[0]);
    // And forth again.
    const redoes = [
      () => page.press('#phrases', 'Control+Shift+Z'),
      () => page.press('#phrases', 'Control+y'),
      () => page.click('#redo'),
    ];
    for (let i = 1; i < seen.length; ++i) {
      await redoes[i % redoes.length]();
      assert.deepEqual(await listAndSettings(page), seen[i], `redo to step ${i}`);
      if (i in inputAfter) assert.equal(await read.input(page), inputAfter[i], `the input box, step ${i} redone`);
    }
    assert.equal(await page.attribute('#redo', 'disabled'), '', 'nothing left to redo');
    // A new change after an undo: the undone step cannot come again.
    await page.click('#undo');
    await page.fill('#phrase-input', 'ぬるぽ');
    await page.press('#phrase-input', 'Enter');
    assert.equal(await page.attribute('#redo', 'disabled'), '');
    await page.reload();
    assert.deepEqual(await read.phrases(page), ['ぬるぽ', ...seen[5].phrases]);
    assert.deepEqual(await errors(), []);
    await context.close();
  });

  test("inside a text box the keys are the box's own undo", async () => {
    const { context, page } = await openPage(session.browser, session.server.url);
    await page.fill('#phrase-input', 'ぬるぽ');
    await page.press('#phrase-input', 'Enter');
    const list = await read.phrases(page);
    for (const box of ['#phrase-input', '#width']) {
      await page.press(box, 'Control+z');
      assert.deepEqual(await read.phrases(page), list, box);
    }
    await page.press('#phrases', 'Control+z');
    assert.deepEqual(await read.phrases(page), list.slice(1));
    await context.close();
  });

  test('「クリア」 undone brings back the list, the input box and the dive, but never over a newer dive', async () => {
    const { context, page } = await openPage(session.browser, session.server.url);
    await page.fill('#phrase-input', 'ぬるぽ');
    assert.equal(await start(page), null);
    const dive = await read.output(page);
    const before = await form(page);
    await page.click('#clear');
    assert.equal(await page.text('#status'), 'リスト、入力欄、ダイブの欄を空にしました。');
    assert.equal(await page.visible('#status-undo'), true);
    await page.click('#status-undo');
    assert.deepEqual(await form(page), before);
    assert.equal(await read.output(page), dive);
    assert.equal(await page.visible('#share'), true);
    assert.equal(await page.visible('#status-undo'), false, 'the offer goes once taken');
    // Cleared, a dive of a new list, then the clear undone: the list comes
    // back, the new dive stays.
    await page.click('#clear');
    await page.fill('#phrase-input', 'ｶﾞｯ');
    await page.press('#phrase-input', 'Enter');
    assert.equal(await start(page), null);
    const newer = await read.output(page);
    await page.click('#undo'); // the addition
    await page.click('#undo'); // the clear
    assert.deepEqual(await form(page), before);
    assert.equal(await read.output(page), newer);
    await context.close();
  });

  test('「初期設定に戻す」 offers its undo in the status line, until the form changes again', async () => {
    const { context, page } = await openPage(session.browser, session.server.url);
    await setSettings(page, { width: '100', height: '30', breakage: '9' });
    await page.fill('#phrase-input', 'ぬるぽ');
    await page.press('#phrase-input', 'Enter');
    const own = await form(page);
    await page.click('#defaults');
    assert.equal(await page.text('#status'), '初期設定に戻しました。');
    assert.equal(await page.visible('#status-undo'), true);
    await page.fill('#phrase-input', 'ｶﾞｯ');
    await page.press('#phrase-input', 'Enter');
    assert.equal(await page.visible('#status-undo'), false, 'another change came');
    await page.click('#undo');
    await page.click('#undo');
    assert.deepEqual(await form(page), { ...own, input: 'ぬるぽ' });
    assert.equal(await page.text('#status'), '「初期設定に戻す」を元に戻しました。');
    await page.reload();
    assert.deepEqual(await read.settings(page), settingsWith({ width: '100', height: '30', breakage: '9' }));
    assert.deepEqual(await read.phrases(page), own.phrases);
    await context.close();
  });

  test("a link's list and settings taken up are one step back to the visitor's own", async () => {
    const settings = settingsWith({ width: '41', height: '12', breakage: '5' });
    const starts = [{ time: 10, ...settings, phrases: ['リンクの', 'リスト'] }];
    const { context, page } = await openPage(session.browser, session.server.url + '#' + (await encodeHistory(starts)));
    const own = await listAndSettings(page);
    await page.click('#take-link-form');
    const linked = { phrases: ['リンクの', 'リスト'], settings };
    assert.deepEqual(await listAndSettings(page), linked);
    await page.click('#undo');
    assert.deepEqual(await listAndSettings(page), own);
    await page.click('#redo');
    assert.deepEqual(await listAndSettings(page), linked);
    await context.close();
  });
});
