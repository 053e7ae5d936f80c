// The page behaves as the main dialog does, and warns as it does.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { loadEngine } from '../../web/page/engine.js';
import { asPasted, can } from './browser.mjs';
import {
  download,
  engineWarning,
  kelpoDive,
  loadPhrases,
  openPage,
  read,
  root,
  setPhrases,
  setSettings,
  settingNames,
  settingsWith,
  start,
  useBrowserAndServer,
  webDir,
} from './support.mjs';

const session = useBrowserAndServer();

const DEFAULT_PHRASES = [
  'なんで買ったんだろう？',
  '羨ましい',
  '欲しいｹﾞｰﾑ無い',
  'ｵﾓｼﾛｸﾅｲ',
  '何でこんな事に・・',
  'ドリキャスにしておけばよかった',
  'ﾁｸｼｮｳ',
  '買って損したー',
  'こんなﾊｽﾞじゃなかった',
  'ヌボって言われた',
];

async function fresh(options) {
  return openPage(session.browser, session.server.url, options);
}

async function selection(page) {
  return page.$eval('#phrase-input', (box) => [box.selectionStart, box.selectionEnd, box.value.length]);
}

describe('the dialog on the page', () => {
  test('opens as the dialog does: defaults from the engine, focus in the input box', async () => {
    const { context, page } = await fresh();
    assert.equal(await page.title(), 'KTR');
    assert.deepEqual(await read.phrases(page), DEFAULT_PHRASES);
    assert.deepEqual(await read.settings(page), settingsWith());
    assert.equal(await read.input(page), '');
    assert.equal(await read.output(page), '');
    assert.equal(await read.focus(page), 'phrase-input');
    const version = readFileSync(join(root, 'CMakeLists.txt'), 'utf8').match(/project\(kelpo VERSION ([\d.]+)/)[1];
    assert.equal(await page.text('footer'), `kelpo ${version}`);
    assert.equal(await page.evaluate(() => document.body.innerText.includes('ひっこむ')), false);
    await context.close();
  });

  test("the words the dialog also shows are the module's, each in its place", async () => {
    const { context, page } = await fresh();
    const engine = await loadEngine(readFileSync(join(webDir, 'kelpo.wasm')));
    const texts = engine.texts();
    const shown = await page.$$eval('[data-text]', (elements) =>
      elements.map((element) => [element.dataset.text, element.textContent]),
    );
    // Every text but the help box's stands in the page, once, as the module has it.
    assert.deepEqual(
      shown.map(([name]) => name).sort(),
      Object.keys(texts)
        .filter((name) => name !== 'help-message')
        .sort(),
    );
    for (const [name, text] of shown) assert.equal(text, texts[name], name);
    assert.equal(await page.title(), texts.caption);
    // Each number box's label is its own setting's, with the range the run checks.
    for (const rule of engine.settingRules()) {
      const label = await page.$eval(`#${rule.name}`, (box) => box.labels[0].textContent);
      assert.equal(label, texts[`${rule.name}-label`]);
      assert.ok(label.includes(`${rule.minimum}-${rule.maximum}`), label);
    }
    await page.click('#help');
    assert.equal(await read.warning(page), texts['help-message']);
    await context.close();
  });

  test('Enter adds the input on top and leaves it selected, from a number box too; IME Enter does not', async () => {
    const { context, page } = await fresh();
    await page.fill('#phrase-input', 'ぬるぽ');
    await page.press('#phrase-input', 'Enter');
    await page.press('#phrase-input', 'Enter');
    assert.deepEqual((await read.phrases(page)).slice(0, 3), ['ぬるぽ', 'ぬるぽ', DEFAULT_PHRASES[0]]);
    assert.deepEqual(await selection(page), [0, 3, 3]);
    assert.equal(await read.focus(page), 'phrase-input');
    await page.keyboard.type('ｶﾞｯ'); // typing replaces the selected text
    assert.equal(await read.input(page), 'ｶﾞｯ');

    await page.fill('#phrase-input', '');
    await page.press('#phrase-input', 'Enter');
    assert.equal((await read.phrases(page))[0], '');

    // Enter that confirms an input method's conversion adds nothing.
    const before = await read.phrases(page);
    await page.$eval('#phrase-input', (box) =>
      box.dispatchEvent(
        new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true, cancelable: true }),
      ),
    );
    assert.deepEqual(await read.phrases(page), before);

    // Enter in a number box adds the input box's text too; the focus stays.
    await page.fill('#phrase-input', 'ﾇﾙﾎﾟ');
    for (const id of settingNames) {
      await page.press(`#${id}`, 'Enter');
      assert.deepEqual((await read.phrases(page)).slice(0, 2), ['ﾇﾙﾎﾟ', id === settingNames[0] ? '' : 'ﾇﾙﾎﾟ'], id);
      assert.equal(await read.focus(page), id);
    }
    assert.deepEqual(await selection(page), [0, 4, 4]);
    assert.deepEqual(await read.settings(page), settingsWith());
    await context.close();
  });

  test('a double-click, Enter on the selected item and a double tap take an item back', async () => {
    const { context, page } = await fresh({ touch: true });
    await page.fill('#phrase-input', 'discarded');
    await page.dblclick('#phrases li:nth-child(3)');
    assert.equal(await read.input(page), DEFAULT_PHRASES[2]);
    assert.deepEqual(await selection(page), [0, DEFAULT_PHRASES[2].length, DEFAULT_PHRASES[2].length]);
    assert.equal(await read.focus(page), 'phrase-input');
    assert.deepEqual(
      await read.phrases(page),
      DEFAULT_PHRASES.filter((_, i) => i !== 2),
    );
    assert.equal(await page.exists('#phrases li[aria-selected="true"]'), false);
    // Enter puts it back on top, unchanged.
    await page.press('#phrase-input', 'Enter');
    assert.deepEqual(await read.phrases(page), [DEFAULT_PHRASES[2], ...DEFAULT_PHRASES.filter((_, i) => i !== 2)]);

    // The keyboard: into the list, down twice, Enter.
    await page.focus('#phrases');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.attribute('#phrases', 'aria-activedescendant'), 'phrase-2');
    assert.equal(await page.attribute('#phrase-2', 'aria-selected'), 'true');
    await page.keyboard.press('Enter');
    assert.equal(await read.input(page), DEFAULT_PHRASES[1]);
    assert.equal(await read.focus(page), 'phrase-input');

    // A double tap on a touch screen, where the driver emulates one.
    if (!session.browser.can.touch) return context.close();
    const listed = await read.phrases(page);
    await page.doubleTap('#phrases li:nth-child(1)');
    assert.equal(await read.input(page), listed[0]);
    assert.deepEqual(await read.phrases(page), listed.slice(1));
    await context.close();
  });

  // The page busy at the first press for longer than a system's double-click
  // time, so the second reaches it late; for a tap also longer than the
  // window the page once gave the double-click a browser also reports for
  // the two taps, which then reaches it later still.
  for (const { first, event, busyMs, touch, press } of [
    { first: 'click', event: 'click', busyMs: 800, touch: false, press: (page, s) => page.dblclick(s) },
    { first: 'tap', event: 'pointerup', busyMs: 1000, touch: true, press: (page, s) => page.doubleTap(s) },
  ]) {
    test(
      `a double ${first} is one while the page is still busy with its first ${first}`,
      { skip: touch && !can.touch && 'the driver emulates no touch screen' },
      async () => {
        const { context, page } = await fresh({ touch });
        await page.$eval(
          '#phrases',
          (list, [type, ms]) =>
            list.addEventListener(
              type,
              () => {
                for (const end = performance.now() + ms; performance.now() < end;);
              },
              { once: true },
            ),
          [event, busyMs],
        );
        await press(page, '#phrases li:nth-child(2)');
        assert.equal(await read.input(page), DEFAULT_PHRASES[1]);
        assert.deepEqual(
          await read.phrases(page),
          DEFAULT_PHRASES.filter((_, i) => i !== 1),
        );
        await context.close();
      },
    );
  }

  for (const viewport of [
    { width: 360, height: 740 },
    { width: 1280, height: 900 },
  ]) {
    test(`in a scrolled list the mouse acts on the item under it, ${viewport.width} px`, async () => {
      const { context, page } = await fresh({ viewport });
      for (let i = 1; i <= 20; ++i) {
        await page.fill('#phrase-input', `p${i}`);
        await page.press('#phrase-input', 'Enter');
      }
      await page.focus('#phrase-input');
      await page.$eval('#phrases', (list) => list.scrollIntoView({ block: 'center' }));
      // The item in the middle of the list box, after the wheel scrolled it.
      const box = await page.$eval('#phrases', (list) => {
        const r = list.getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
      });
      const underPointer = () =>
        page.evaluate(({ x, y }) => {
          const li = document.elementFromPoint(x, y).closest('li');
          return { x, y, text: li.textContent, top: document.getElementById('phrases').scrollTop };
        }, box);
      const listed = await read.phrases(page);
      // (WebKit's driver scrolls by the wheel only now and then: there the list is scrolled as the wheel would.)
      if (can.wheel) await page.mouse.wheel(box.x, box.y, 200);
      else await page.$eval('#phrases', (list) => list.scrollBy(0, 200));
      await page.waitFor(() => document.getElementById('phrases').scrollTop > 0);
      // A wheel scrolls smoothly: the list is measured once it has come to
      // rest, the same over three frames running (a scroll on its way moves
      // every frame, however far apart a busy machine draws them).
      await page.evaluate(
        () =>
          new Promise((rested) => {
            const list = document.getElementById('phrases');
            let last = list.scrollTop;
            let still = 0;
            const frame = () => {
              still = list.scrollTop === last ? still + 1 : 0;
              last = list.scrollTop;
              if (still === 3) rested();
              else requestAnimationFrame(frame);
            };
            requestAnimationFrame(frame);
          }),
      );
      const first = await underPointer();
      await page.mouse.dblclick(first.x, first.y);
      assert.equal(await read.input(page), first.text);
      assert.deepEqual(
        await read.phrases(page),
        listed.filter((phrase) => phrase !== first.text),
      );

      // The list is still scrolled: a click selects the item now under the pointer.
      const second = await underPointer();
      assert.ok(second.top > 0 && second.text !== first.text, JSON.stringify(second));
      await page.mouse.click(second.x, second.y);
      assert.equal(await page.text('#phrases li[aria-selected="true"]'), second.text);
      assert.equal(await page.$eval('#phrases', (list) => list.scrollTop), second.top);
      assert.equal(await read.focus(page), 'phrases');
      await context.close();
    });
  }

  // Only the rows around the view are in the document: every row there is
  // its phrase at its place, wherever the list was scrolled or changed.
  for (const viewport of [
    { width: 360, height: 740 },
    { width: 1280, height: 900 },
  ]) {
    test(`a long list scrolls, moves by keys, takes items back and says where it is, ${viewport.width} px`, async () => {
      const { context, page, errors } = await fresh({ viewport });
      let phrases = Array.from({ length: 5000 }, (_, i) => `行${i}`);
      await loadPhrases(page, phrases);
      // The rows in the document, each checked against the list; the
      // selected one's text, and whether it is in the list box's view.
      const rows = async () => {
        const shown = await page.evaluate(() => {
          const list = document.getElementById('phrases');
          const box = list.getBoundingClientRect();
          const options = [...list.querySelectorAll('li[role="option"]')];
          const current = document.getElementById(list.getAttribute('aria-activedescendant') ?? '');
          const r = current?.getBoundingClientRect();
          return {
            options: options.map((li) => [
              li.id,
              li.textContent,
              li.getAttribute('aria-posinset'),
              li.getAttribute('aria-setsize'),
              li.getAttribute('aria-selected'),
              li.offsetTop,
            ]),
            current: current && [current.textContent, current.getAttribute('aria-selected')],
            inView: Boolean(r && r.top >= box.top && r.bottom <= box.bottom),
            height: options[0]?.offsetHeight,
            scrollHeight: list.scrollHeight,
          };
        });
        let last = -Infinity;
        for (const [id, text, at, size, , top] of shown.options) {
          const i = Number(at) - 1;
          assert.deepEqual([id, text, size], [`phrase-${i}`, phrases[i], String(phrases.length)]);
          assert.ok(i > last, "in the list's order");
          assert.equal(top, 2 + i * shown.height, `${text} at its place`);
          last = i;
        }
        assert.ok(shown.options.length < 1000, `${shown.options.length} rows in the document`);
        assert.ok(shown.scrollHeight >= phrases.length * shown.height, 'as tall as the whole list');
        assert.equal(shown.options.filter((o) => o[4] === 'true').length, shown.current ? 1 : 0);
        return shown;
      };
      const scrollTo = async (top) => {
        await page.$eval('#phrases', (list, y) => (list.scrollTop = y), top);
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0))));
      };
      await rows();

      await page.focus('#phrases');
      await page.keyboard.press('End');
      assert.deepEqual((await rows()).current, ['行4999', 'true']);
      assert.equal((await rows()).inView, true);
      for (const [key, text] of [
        ['ArrowUp', '行4998'],
        ['PageUp', '行4988'],
        ['Home', '行0'],
        ['PageDown', '行10'],
        ['ArrowDown', '行11'],
      ]) {
        await page.keyboard.press(key);
        const shown = await rows();
        assert.deepEqual([shown.current, shown.inView], [[text, 'true'], true], key);
      }

      // Scrolled far from the selection, the selected row is still there to be named.
      await scrollTo(100000);
      assert.deepEqual((await rows()).current, ['行11', 'true']);
      const middle = await page.$eval('#phrases', (list) => {
        const r = list.getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
      });
      const under = () =>
        page.evaluate(({ x, y }) => document.elementFromPoint(x, y).closest('li').textContent, middle);
      const first = await under();
      assert.ok(Number(first.slice(1)) > 2000, first);
      await page.mouse.dblclick(middle.x, middle.y);
      assert.equal(await read.input(page), first);
      phrases = phrases.filter((p) => p !== first);
      assert.equal(await under(), `行${Number(first.slice(1)) + 1}`);
      await rows();
      // Enter on the selected row far above the view takes it back.
      await page.mouse.click(middle.x, middle.y);
      await scrollTo(0);
      await scrollTo(100000);
      const selected = (await rows()).current[0];
      await page.keyboard.press('Enter');
      assert.equal(await read.input(page), selected);
      phrases = phrases.filter((p) => p !== selected);
      await rows();
      // An addition goes on top, wherever the list was scrolled.
      await page.keyboard.press('Enter');
      phrases = [selected, ...phrases];
      assert.notEqual(await read.warning(page), null, 'too many phrases');
      await page.click('#warning-ok');
      await rows();
      await scrollTo(0);
      assert.equal((await rows()).options[0][1], selected);
      // Scrolled to its end, the list made short at once shows all of it.
      await scrollTo(10000000);
      await page.click('#defaults');
      phrases = DEFAULT_PHRASES;
      assert.deepEqual(await page.$$eval('#phrases li', (items) => items.map((li) => li.textContent)), phrases);
      await rows();
      await page.click('#clear');
      phrases = [];
      assert.deepEqual(await read.phrases(page), []);
      assert.deepEqual(await errors(), []);
      await context.close();
    });
  }

  test('クリア empties the list, the input and the output and keeps the settings', async () => {
    const { context, page } = await fresh();
    const settings = settingsWith({ width: '70', height: '20', breakage: '5' });
    await setSettings(page, settings);
    assert.equal(await start(page), null);
    await page.fill('#phrase-input', 'x');
    await page.click('#clear');
    assert.deepEqual(await read.phrases(page), []);
    assert.equal(await read.input(page), '');
    assert.equal(await read.output(page), '');
    assert.deepEqual(await read.settings(page), settings);
    assert.equal(await start(page), engineWarning(['--phrases', '/dev/null']));
    await context.close();
  });

  test('above 32 items every addition warns, and the item stays', async () => {
    const { context, page } = await fresh();
    const warning = engineWarning(Array.from({ length: 257 }, () => 'x'));
    for (let i = 1; i <= 24; ++i) {
      await page.fill('#phrase-input', `p${i}`);
      await page.press('#phrase-input', 'Enter');
      const shown = await read.warning(page);
      assert.equal(shown, i >= 23 ? warning : null, `addition ${i}`);
      assert.equal((await read.phrases(page))[0], `p${i}`);
      if (shown !== null) {
        assert.equal(await read.focus(page), 'warning-ok');
        await page.keyboard.press('Escape');
        assert.equal(await read.focus(page), 'phrase-input');
        assert.deepEqual(await selection(page), [0, 3, 3]);
      }
    }
    assert.equal((await read.phrases(page)).length, 34);
    await context.close();
  });

  test("bad settings get the engine's warning and change nothing", async () => {
    const { context, page } = await fresh({ seconds: 3000 });
    const cases = [
      { settings: { width: '' }, args: ['--width='] },
      { settings: { width: '29' }, args: ['--width=29'] },
      { settings: { width: '101' }, args: ['--width=101'] },
      { settings: { height: '9' }, args: ['--height=9'] },
      { settings: { height: '31' }, args: ['--height=31'] },
      { settings: { breakage: '-1' }, args: ['--breakage=-1'] },
      { settings: { breakage: '10' }, args: ['--breakage=10'] },
      { settings: { width: 'abc60' }, args: ['--width=abc60'] },
    ];
    await page.fill('#output', 'typed by hand');
    for (const c of cases) {
      await setSettings(page, c.settings);
      await page.focus('#start');
      assert.equal(await start(page), engineWarning(c.args), JSON.stringify(c));
      assert.equal(await read.focus(page), 'warning-ok');
      await page.click('#warning-ok');
      assert.equal(await read.focus(page), 'start');
      assert.equal(await read.output(page), 'typed by hand');
      assert.deepEqual(await read.settings(page), settingsWith(c.settings));
    }
    // Accepted as the engine reads them: " +60abc" and 2^32 + 60 are 60.
    for (const width of [' +60abc', '4294967356']) {
      await setSettings(page, { width });
      assert.equal(await start(page), null);
    }
    const twoRuns = kelpoDive(['--seed', '3000', '--count', '2']).out;
    const second = (await download(page, '#save-sjis')).bytes;
    assert.deepEqual(twoRuns.subarray(twoRuns.length - second.length), second);
    assert.deepEqual(await read.settings(page), settingsWith({ width: '4294967356' }));
    await context.close();
  });

  test('phrase lists the engine refuses: none, one byte too long, 257 items, 30,000 characters', async () => {
    const { context, page } = await fresh({ seconds: 4000 });
    const tooLong = engineWarning(['--width=30', 'x'.repeat(31)]);
    const cases = [
      { width: '30', phrases: ['x'.repeat(31)], warning: tooLong },
      { width: '30', phrases: ['短い', 'あ'.repeat(15) + 'x', 'y'], warning: tooLong },
      { width: '30', phrases: ['x'.repeat(30)], warning: null },
      { width: '30', phrases: ['あ'.repeat(15)], warning: null },
      { width: '100', phrases: ['x'.repeat(30000)], warning: tooLong },
      { width: '60', phrases: [], warning: engineWarning(['--phrases', '/dev/null']) },
      { width: '60', phrases: Array.from({ length: 256 }, () => ''), warning: null },
      {
        width: '60',
        phrases: Array.from({ length: 257 }, (_, i) => `${i}`),
        warning: engineWarning(Array.from({ length: 257 }, () => 'x')),
      },
    ];
    for (const c of cases) {
      await setSettings(page, { width: c.width });
      if (c.phrases.length > 40) await loadPhrases(page, c.phrases);
      else await setPhrases(page, c.phrases);
      const what = `${c.phrases.length} phrases, first ${c.phrases[0]?.length} long`;
      await page.fill('#output', 'kept');
      const shown = await start(page);
      assert.equal(shown, c.warning, what);
      if (shown !== null) {
        await page.click('#warning-ok');
        assert.equal(await read.output(page), 'kept', what);
      } else {
        assert.notEqual(await read.output(page), 'kept', what);
      }
      assert.equal((await read.phrases(page)).length, c.phrases.length, what);
    }
    await context.close();
  });

  test('an output box edited by hand is copied and saved as edited, with CR LF', async () => {
    const { context, page } = await fresh();
    assert.equal(await start(page), null);
    await page.fill('#output', 'ｶﾞｯ\nぬるぽ😀');
    const sjis = (await download(page, '#save-sjis')).bytes;
    assert.deepEqual([...sjis], [0xb6, 0xde, 0xaf, 0x0d, 0x0a, 0x82, 0xca, 0x82, 0xe9, 0x82, 0xdb, 0x3f]);
    assert.equal((await download(page, '#save-utf8')).bytes.toString('utf8'), 'ｶﾞｯ\r\nぬるぽ😀');
    await page.click('#copy');
    await page.waitFor(() => document.getElementById('status').textContent !== '');
    assert.equal(await page.clipboardText(), asPasted('ｶﾞｯ\r\nぬるぽ😀'));
    await context.close();
  });

  test('characters outside the code page become ? as in kelpo-dive', async () => {
    const { context, page } = await fresh({ seconds: 5000 });
    const phrases = ['😀絵文字', '𠮷野家', 'Ünïcödé', '한국어', '‼', '①㈱'];
    await setSettings(page, { width: '40', height: '12', breakage: '0' });
    await setPhrases(page, phrases);
    assert.deepEqual(await read.phrases(page), phrases);
    assert.equal(await start(page), null);
    const expected = kelpoDive(['--seed', '5000', '--width=40', '--height=12', '--breakage=0', '--', ...phrases], {
      encoding: 'utf-8',
    }).out;
    assert.deepEqual((await download(page, '#save-utf8')).bytes, expected);
    assert.ok(expected.toString('utf8').includes('?'));
    await context.close();
  });
});
