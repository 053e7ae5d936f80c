// The form in the browser's storage: nothing a visitor had is overwritten
// unread, two tabs keep each other's phrases, and a link's list and settings
// can be taken up and the visitor's own brought back.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { encodeHistory } from '../../web/page/history.js';
import { engine } from './browser.mjs';
import { download, openPage, read, replay, setClock, start, useBrowserAndServer } from './support.mjs';
import { OLD_FORMS } from './old-form.mjs';

const session = useBrowserAndServer();

const KEY = 'kelpo.form';
const stored = (page, key = KEY) => page.evaluate((k) => localStorage.getItem(k), key);
// Today's form, the settings given in the order of the number boxes.
const NAMES = ['width', 'height', 'breakage'];
const named = (settings) => Object.fromEntries(settings.map((t, i) => [NAMES[i], t]));
const formOf = (settings, phrases) =>
  JSON.stringify({
    version: 3,
    current: '1',
    lists: [{ id: '1', name: 'リスト 1', settings: named(settings), phrases }],
  });
// A stored form's list in use.
const inUse = (form) => form.lists.find((list) => list.id === form.current);

// A context whose storage holds these items before the page first opens
// (written from a tab on a file of the same origin that is no page: an icon).
async function contextWith(items) {
  const context = await session.browser.newContext();
  const tab = await context.newPage();
  await tab.goto(session.server.url + 'icon-192.png', { ready: false });
  await tab.evaluate((entries) => {
    for (const [key, value] of entries) localStorage.setItem(key, value);
  }, Object.entries(items));
  return context;
}

// What a tab hears of the other tabs' saves, from now on: each storage
// event's new form, recorded after the page's own listener has taken it.
const listen = (page) =>
  page.evaluate((key) => {
    window.kelpoTestHeard = [];
    addEventListener('storage', (event) => {
      if (event.key === key) window.kelpoTestHeard.push(JSON.parse(event.newValue));
    });
  }, KEY);

// Waits until `page` has heard another tab's save for which fn(form, arg)
// holds, however long the browser takes to pass it on: what the page did
// with it is then there to read.
const hear = (page, fn, arg) => page.waitFor(`(a) => window.kelpoTestHeard.some((form) => (${fn})(form, a))`, arg);

// The switcher's names, in their order.
const listNames = (page) => page.$$eval('#list-select option', (options) => options.map((o) => o.textContent));

async function add(page, phrase) {
  await page.fill('#phrase-input', phrase);
  await page.press('#phrase-input', 'Enter');
}

describe('the form in storage', () => {
  test('unreadable stored data is kept under a key of its own and the visitor told', async () => {
    const unreadable = [
      '{"version":1,"settings":["60","14"',
      formOf(['60', '14', '3'], ['ok']).replace('"version":3', '"version":4'),
      '{"version":3,"current":"1","lists":[]}',
      '{"version":3,"current":"1","lists":[{"id":"1","name":"a","settings":{},"phrases":[7]}]}',
      '{"version":3,"current":"1","lists":[{"id":"1","name":"a","settings":{},"phrases":[]},' +
        '{"id":"1","name":"b","settings":{},"phrases":[]}]}',
      '{"version":3,"current":"1","lists":[{"id":"1","settings":{},"phrases":[]}]}',
      '{"version":3,"current":"1","lists":[{"id":"","name":"a","settings":{},"phrases":[]}]}',
      '{"version":3,"current":"1","lists":[{"id":"1","name":"a","settings":["60"],"phrases":[]}]}',
      '{"version":3,"current":"1","settings":{"width":"60"},"phrases":["ok"]}',
      '{"version":1,"settings":["60","14"],"phrases":["ok"]}',
      '{"version":1,"settings":{"width":"60","height":"14","breakage":"3"},"phrases":["ok"]}',
      '{"version":2,"settings":["60","14","3"],"phrases":["ok"]}',
      '{"version":2,"settings":{"width":60},"phrases":["ok"]}',
      '{"settings":{"width":"60"},"phrases":["ok"]}',
      formOf(['60', '14', '3'], ['ok', 7]),
      '"just a string"',
    ];
    for (const text of unreadable) {
      const context = await contextWith({ [KEY]: text, 'kelpo.form.unreadable': 'older' });
      const { page } = await openPage(session.browser, session.server.url, { context });
      assert.deepEqual(await read.settings(page), ['60', '14', '3'], text);
      assert.match(
        await page.text('#notice-storage'),
        /読めなかったので初期設定で開きました.*kelpo\.form\.unreadable\.2/,
      );
      assert.equal(await page.visible('#notice-storage'), true);
      await add(page, '新しい');
      assert.equal(await stored(page, 'kelpo.form.unreadable.2'), text);
      assert.equal(await stored(page, 'kelpo.form.unreadable'), 'older');
      assert.equal(inUse(JSON.parse(await stored(page))).phrases[0], '新しい');
      // Opened again, the new form reads and nothing is kept twice.
      await page.reload();
      assert.equal(await page.visible('#notice-storage'), false);
      assert.equal(await stored(page, 'kelpo.form.unreadable.3'), null);
      await context.close();
    }
  });

  test("a form stored by a page of any version, today's too, opens with the same list and settings", async () => {
    assert.deepEqual(
      OLD_FORMS.map((form) => form.version),
      Array.from({ length: OLD_FORMS.at(-1).version }, (_, i) => i + 1),
      "a fixture for every version up to today's (the last)",
    );
    for (const form of OLD_FORMS) {
      const context = await contextWith({ [KEY]: form.text });
      const { page } = await openPage(session.browser, session.server.url, { context });
      assert.deepEqual(await read.settings(page), form.settings, form.text);
      assert.deepEqual(await read.phrases(page), form.phrases, form.text);
      assert.deepEqual(await listNames(page), form.lists ?? ['リスト 1'], form.text);
      assert.equal(await page.visible('#notice-storage'), false);
      // Saved again in today's form, the last fixture's, which opens the same.
      await add(page, '新しい');
      assert.equal(JSON.parse(await stored(page)).version, OLD_FORMS.at(-1).version, "a fixture of today's form");
      await page.reload();
      assert.deepEqual(await read.settings(page), form.settings);
      assert.deepEqual(await read.phrases(page), ['新しい', ...form.phrases]);
      assert.deepEqual(await listNames(page), form.lists ?? ['リスト 1']);
      await context.close();
    }
  });

  test('a stored form names its settings, each list its own: one it lacks opens at its initial value, one unknown is dropped', async () => {
    const cases = [
      { settings: { width: '70', breakage: '9' }, shown: ['70', '14', '9'] },
      { settings: { height: '20', width: '31', depth: '4' }, shown: ['31', '20', '3'] },
      { settings: {}, shown: ['60', '14', '3'] },
    ];
    for (const c of cases) {
      const text = JSON.stringify({ version: 2, settings: c.settings, phrases: ['ぬるぽ'] });
      const lists = JSON.stringify({
        version: 3,
        current: 'b',
        lists: [
          { id: 'a', name: 'a', settings: {}, phrases: [] },
          { id: 'b', name: 'b', settings: c.settings, phrases: ['ぬるぽ'] },
        ],
      });
      for (const form of [text, lists]) {
        const context = await contextWith({ [KEY]: form });
        const { page } = await openPage(session.browser, session.server.url, { context });
        assert.deepEqual(await read.settings(page), c.shown, form);
        assert.deepEqual(await read.phrases(page), ['ぬるぽ'], form);
        assert.equal(await page.visible('#notice-storage'), false);
        await context.close();
      }
    }
  });

  test('what another tab saved and this one cannot read is kept aside before this one saves', async () => {
    const context = await session.browser.newContext();
    const { page } = await openPage(session.browser, session.server.url, { context });
    const later = formOf(['60', '14', '3'], ['x']).replace('"version":3', '"version":9');
    // Written as another tab would (a write in the same tab raises no event).
    await page.evaluate((text) => localStorage.setItem('kelpo.form', text), later);
    await add(page, 'このタブ');
    assert.equal(await stored(page, 'kelpo.form.unreadable'), later);
    assert.equal(inUse(JSON.parse(await stored(page))).phrases[0], 'このタブ');
    assert.match(await page.text('#notice-storage'), /kelpo\.form\.unreadable に残してあります/);
    await context.close();
  });

  // (Its waits are on the other tab's events, as long as they take: the
  // ceiling is for a tab that never hears.)
  test('a phrase added in one tab is not lost when the other saves, and shows there', { timeout: 600000 }, async () => {
    const context = await session.browser.newContext();
    const { page: one } = await openPage(session.browser, session.server.url, { context });
    const { page: two } = await openPage(session.browser, session.server.url, { context });
    const defaults = await read.phrases(one);
    await listen(one);
    await listen(two);
    await add(one, '一つ目のタブ');
    await hear(two, (form, p) => form.lists[0].phrases[0] === p, '一つ目のタブ');
    assert.equal((await read.phrases(two))[0], '一つ目のタブ');
    await add(two, '二つ目のタブ');
    await hear(one, (form, p) => form.lists[0].phrases[0] === p, '二つ目のタブ');
    await one.fill('#width', '70');
    const both = ['二つ目のタブ', '一つ目のタブ', ...defaults];
    for (const page of [one, two]) assert.deepEqual(await read.phrases(page), both);
    await hear(two, (form) => form.lists[0].settings.width === '70');
    assert.equal(await two.value('#width'), '70');
    // Taken back in one tab, gone from the other.
    await two.dblclick('#phrases li:nth-child(2)');
    await hear(one, (form, n) => form.lists[0].phrases.length === n, both.length - 1);
    assert.deepEqual(
      await read.phrases(one),
      both.filter((p) => p !== '一つ目のタブ'),
    );
    assert.deepEqual(
      JSON.parse(await stored(one)),
      JSON.parse(
        formOf(
          ['70', '14', '3'],
          both.filter((p) => p !== '一つ目のタブ'),
        ),
      ),
    );
    await context.close();
  });

  test("another tab's save that reaches storage before this one's, and lacks it, keeps both", async () => {
    const context = await session.browser.newContext();
    const { page } = await openPage(session.browser, session.server.url, { context });
    const settings = await read.settings(page);
    const defaults = await read.phrases(page);
    await add(page, 'このタブ');
    await page.fill('#width', '70');
    // The other tab added one over the form as it was before: its save
    // comes after this one's, which is the one kept.
    const base = formOf(settings, defaults);
    const theirs = formOf(settings, ['よそのタブ', ...defaults]);
    await page.evaluate(
      ([oldValue, newValue]) =>
        dispatchEvent(
          new StorageEvent('storage', { key: 'kelpo.form', oldValue, newValue, storageArea: localStorage }),
        ),
      [base, theirs],
    );
    const both = ['このタブ', 'よそのタブ', ...defaults];
    assert.deepEqual(await read.phrases(page), both);
    assert.equal(await page.value('#width'), '70');
    assert.equal(await stored(page), formOf(['70', ...settings.slice(1)], both));
    await context.close();
  });

  test("the next write in a tab that has not heard of the other's yet keeps both", async () => {
    const context = await session.browser.newContext();
    const { page: one } = await openPage(session.browser, session.server.url, { context });
    // This tab hears of no storage event: as if the other's were still on its way.
    // (A listener at the window's capture runs before the page's own.)
    const two = await context.newPage();
    await two.goto(session.server.url);
    await two.evaluate(() => addEventListener('storage', (event) => event.stopImmediatePropagation(), true));
    await one.evaluate(() => {
      const form = JSON.parse(localStorage.getItem('kelpo.form') ?? 'null') ?? {
        version: 3,
        current: '1',
        lists: [
          {
            id: '1',
            name: 'リスト 1',
            settings: { width: '60', height: '14', breakage: '3' },
            phrases: [...document.querySelectorAll('#phrases li')].map((li) => li.textContent),
          },
        ],
      };
      form.lists[0].phrases.unshift('よそのタブ');
      localStorage.setItem('kelpo.form', JSON.stringify(form));
    });
    await add(two, 'このタブ');
    assert.deepEqual((await read.phrases(two)).slice(0, 2), ['このタブ', 'よそのタブ']);
    await context.close();
  });

  test(
    "a link's list far past the engine's limit is taken up whole",
    { skip: engine === 'webkit' && 'WebKit takes minutes to lay out a list this long' },
    async () => {
      // More items than one call takes arguments; the start itself is refused.
      const phrases = Array.from({ length: 300000 }, (_, i) => String(i % 10));
      const link =
        session.server.url +
        '#' +
        (await encodeHistory([{ time: 10, width: '60', height: '14', breakage: '3', phrases }]));
      const context = await contextWith({ [KEY]: formOf(['60', '14', '3'], ['自分の']) });
      const { page, errors } = await openPage(session.browser, link, { context, seconds: 30 });
      // Pressed from the page: the list takes seconds to build, longer than a driver's click waits.
      await page.evaluate(() => document.querySelector('#take-link-form').click());
      assert.equal(await page.evaluate(() => document.querySelectorAll('#phrases li').length), phrases.length);
      assert.deepEqual(errors(), []);
      await context.close();
    },
  );

  test("a link's list and settings can be taken up, and the visitor's own brought back", async () => {
    const own = formOf(['77', '22', '1'], ['自分の', 'リスト']);
    const linkStarts = [
      { time: 10, width: '40', height: '12', breakage: '0', phrases: ['リンクの'] },
      { time: 11, width: '41', height: '12', breakage: '5', phrases: ['リンクの', 'リスト'] },
    ];
    const link = session.server.url + '#' + (await encodeHistory(linkStarts));
    const context = await contextWith({ [KEY]: own });
    const { page } = await openPage(session.browser, link, { context, seconds: 12 });
    assert.equal(await page.visible('#notice-link'), true);
    assert.deepEqual(await read.phrases(page), ['自分の', 'リスト']);
    await page.click('#take-link-form');
    assert.deepEqual(await read.settings(page), ['41', '12', '5']);
    assert.deepEqual(await read.phrases(page), ['リンクの', 'リスト']);
    assert.equal(await page.visible('#notice-link'), false);
    assert.equal(await stored(page, 'kelpo.form.own'), own);
    // The next start goes on from the link's history, engine state and all.
    assert.equal(await start(page), null);
    assert.deepEqual(
      (await download(page, '#save-sjis')).bytes,
      replay([...linkStarts, { ...linkStarts[1], time: 12 }]),
    );

    // Kept over a reload without the link, until brought back.
    await page.goto(session.server.url);
    assert.deepEqual(await read.phrases(page), ['リンクの', 'リスト']);
    await page.click('#bring-own-back');
    assert.deepEqual(await read.settings(page), ['77', '22', '1']);
    assert.deepEqual(await read.phrases(page), ['自分の', 'リスト']);
    assert.equal(await stored(page), own);
    assert.equal(await stored(page, 'kelpo.form.own'), null);
    assert.equal(await page.visible('#notice-own'), false);

    // A link made from the form already on show offers nothing.
    await setClock(page, 20);
    assert.equal(await start(page), null);
    await page.waitForSelector('#share:not([hidden]):not([aria-busy])');
    const again = await context.newPage();
    await again.goto(await page.attribute('#dive-link', 'href'));
    assert.notEqual(await read.output(again), '');
    assert.equal(await again.visible('#notice-link'), false);
    await context.close();
  });
});
