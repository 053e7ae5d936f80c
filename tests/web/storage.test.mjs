// The form in the browser's storage: nothing a visitor had is overwritten
// unread, two tabs keep each other's phrases, and a link's list and settings
// can be taken up and the visitor's own brought back.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { encodeHistory } from '../../web/page/history.js';
import { can, engine } from './browser.mjs';
import {
  download,
  fillStorage,
  kelpoDive,
  openPage,
  read,
  replay,
  setClock,
  settingsOf,
  settingsWith,
  start,
  useBrowserAndServer,
} from './support.mjs';
import { OLD_FORMS } from './old-form.mjs';

const session = useBrowserAndServer();

const KEY = 'kelpo.form';
const stored = (page, key = KEY) => page.evaluate((k) => localStorage.getItem(k), key);
// Today's form as the page writes it: one list, every setting by name (the
// named ones as given, the rest at their initial value), in the table's order.
const formOf = (settings, phrases) =>
  JSON.stringify({
    version: 3,
    current: '1',
    lists: [{ id: '1', name: 'リスト 1', settings: settingsWith(settings), phrases }],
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

const storedKeys = (page) =>
  page.evaluate(() => Array.from({ length: localStorage.length }, (_, i) => localStorage.key(i)).sort());

// The list saved as a file (the notice's button): one phrase a line, as
// kelpo-dive --phrases reads it, which dives from it what the page dives.
async function checkListFile(page, phrases, seconds) {
  const file = await download(page, '#save-list');
  assert.equal(file.name, 'kelpo-list-utf8.txt');
  assert.equal(file.bytes.toString('utf8'), phrases.map((p) => p + '\r\n').join(''));
  const folder = mkdtempSync(join(tmpdir(), 'kelpo-list-'));
  writeFileSync(join(folder, 'list.txt'), file.bytes);
  assert.equal(await start(page), null);
  const dive = kelpoDive(['--seed', String(seconds), '--phrases', join(folder, 'list.txt')], { encoding: 'utf-8' });
  rmSync(folder, { recursive: true });
  assert.equal(dive.status, 0, dive.err.toString());
  assert.deepEqual((await download(page, '#save-utf8')).bytes, dive.out);
}

describe('the form in storage', () => {
  test('unreadable stored data is kept under a key of its own and the visitor told', async () => {
    const unreadable = [
      '{"version":1,"settings":["60","14"',
      formOf({}, ['ok']).replace('"version":3', '"version":4'),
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
      formOf({}, ['ok', 7]),
      '"just a string"',
    ];
    for (const text of unreadable) {
      const context = await contextWith({ [KEY]: text, 'kelpo.form.unreadable': 'older' });
      const { page } = await openPage(session.browser, session.server.url, { context });
      assert.deepEqual(await read.settings(page), settingsWith(), text);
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
      assert.deepEqual(await read.settings(page), settingsWith(form.settings), form.text);
      assert.deepEqual(await read.phrases(page), form.phrases, form.text);
      assert.deepEqual(await listNames(page), form.lists ?? ['リスト 1'], form.text);
      assert.equal(await page.visible('#notice-storage'), false);
      // Saved again in today's form, the last fixture's, which opens the same.
      await add(page, '新しい');
      assert.equal(JSON.parse(await stored(page)).version, OLD_FORMS.at(-1).version, "a fixture of today's form");
      await page.reload();
      assert.deepEqual(await read.settings(page), settingsWith(form.settings));
      assert.deepEqual(await read.phrases(page), ['新しい', ...form.phrases]);
      assert.deepEqual(await listNames(page), form.lists ?? ['リスト 1']);
      await context.close();
    }
  });

  test('a stored form names its settings, each list its own: one it lacks opens at its initial value, one unknown is dropped', async () => {
    const cases = [
      { settings: { width: '70', breakage: '9' }, shown: settingsWith({ width: '70', breakage: '9' }) },
      { settings: { height: '20', width: '31', depth: '4' }, shown: settingsWith({ width: '31', height: '20' }) },
      { settings: {}, shown: settingsWith() },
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
    const later = formOf({}, ['x']).replace('"version":3', '"version":9');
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
          { width: '70' },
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
    assert.equal(await stored(page), formOf({ ...settings, width: '70' }, both));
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
    await one.evaluate((settings) => {
      const form = JSON.parse(localStorage.getItem('kelpo.form') ?? 'null') ?? {
        version: 3,
        current: '1',
        lists: [
          {
            id: '1',
            name: 'リスト 1',
            settings,
            phrases: [...document.querySelectorAll('#phrases li')].map((li) => li.textContent),
          },
        ],
      };
      form.lists[0].phrases.unshift('よそのタブ');
      localStorage.setItem('kelpo.form', JSON.stringify(form));
    }, settingsWith());
    await add(two, 'このタブ');
    assert.deepEqual((await read.phrases(two)).slice(0, 2), ['このタブ', 'よそのタブ']);
    await context.close();
  });

  // Full storage loses nothing typed: the page keeps it, says it is not
  // stored and why, offers it as a file, and stores it at the first change
  // after there is room again, leaving what fills the storage alone.
  for (const { what, prefix, from } of [
    { what: "the origin's other data", prefix: 'other.', from: 0 },
    { what: "the page's own copies set aside", prefix: 'kelpo.form.unreadable.', from: 2 },
  ]) {
    test(`a phrase added while ${what} fill the storage is kept, told, offered as a file and stored once there is room`, async () => {
      const { context, page } = await openPage(session.browser, session.server.url, { seconds: 1000 });
      const defaults = await read.phrases(page);
      const keys = await fillStorage(page, prefix, from);
      await add(page, '一つ目');
      assert.deepEqual(await read.phrases(page), ['一つ目', ...defaults]);
      assert.equal(await page.visible('#notice-unsaved'), true);
      assert.match(await page.text('#notice-unsaved'), /いっぱいで、リストと設定を保存できていません/);
      // The page's own copies that take the room are named.
      if (prefix.startsWith('kelpo.')) assert.match(await page.text('#notice-unsaved'), /kelpo\.form\.unreadable\.2、/);
      assert.equal(await stored(page), null);
      await checkListFile(page, ['一つ目', ...defaults], 1000);
      // Each change tries again.
      await add(page, '');
      assert.equal(await page.visible('#notice-unsaved'), true);
      await page.evaluate((key) => localStorage.removeItem(key), keys[0]);
      await add(page, '三つ目');
      assert.equal(await page.visible('#notice-unsaved'), false);
      assert.match(await page.text('#status'), /保存しました/);
      const listed = ['三つ目', '', '一つ目', ...defaults];
      assert.deepEqual(inUse(JSON.parse(await stored(page))).phrases, listed);
      assert.deepEqual(await storedKeys(page), [...keys.slice(1), KEY].sort());
      await page.reload();
      assert.deepEqual(await read.phrases(page), listed);
      assert.equal(await page.visible('#notice-unsaved'), false);
      await context.close();
    });
  }

  test(
    'unreadable stored data with no room to set it aside is saved over by nothing until there is room',
    {
      // In Firefox a tab opened after the one that filled the storage may
      // find room in it (on a busy machine a page did; a tab waiting for
      // none found room for minutes): no page there starts on a full storage.
      skip: engine === 'firefox' && 'Firefox gives a new tab room in a storage another tab filled',
    },
    async () => {
      const unreadable = formOf({}, ['後の版']).replace('"version":3', '"version":9');
      const context = await contextWith({ [KEY]: unreadable });
      const tab = await context.newPage();
      await tab.goto(session.server.url + 'icon-192.png', { ready: false });
      const keys = await fillStorage(tab, 'other.');
      const { page } = await openPage(session.browser, session.server.url, { context });
      assert.match(await page.text('#notice-storage'), /別に残す場所もないので初期設定で開きました/);
      await add(page, '新しい');
      assert.equal(await stored(page), unreadable);
      assert.equal(await page.visible('#notice-unsaved'), true);
      await page.evaluate((key) => localStorage.removeItem(key), keys[0]);
      await add(page, 'もう一つ');
      assert.equal(await stored(page, 'kelpo.form.unreadable'), unreadable);
      assert.match(await page.text('#notice-storage'), /kelpo\.form\.unreadable に残してあります/);
      assert.equal(await page.visible('#notice-unsaved'), false);
      await page.reload();
      assert.deepEqual((await read.phrases(page)).slice(0, 2), ['もう一つ', '新しい']);
      await context.close();
    },
  );

  test('room made in another tab stores the form not stored yet, with no change here', async () => {
    const context = await session.browser.newContext();
    const { page } = await openPage(session.browser, session.server.url, { context });
    const keys = await fillStorage(page, 'other.');
    await add(page, 'ここ');
    assert.equal(await page.visible('#notice-unsaved'), true);
    const other = await context.newPage();
    await other.goto(session.server.url + 'icon-192.png', { ready: false });
    await other.evaluate((key) => localStorage.removeItem(key), keys[0]);
    await page.waitFor(() => document.getElementById('notice-unsaved').hidden);
    assert.equal(inUse(JSON.parse(await stored(page))).phrases[0], 'ここ');
    assert.match(await page.text('#status'), /保存しました/);
    await context.close();
  });

  test(
    'where storage is off the page says nothing is kept and offers the list as a file',
    { skip: !can.scriptsFirst && "the driver runs no script before the page's own" },
    async () => {
      const context = await session.browser.newContext();
      await context.addInitScript(() =>
        Object.defineProperty(window, 'localStorage', {
          get: () => {
            throw new DOMException('storage is off', 'SecurityError');
          },
        }),
      );
      const { page } = await openPage(session.browser, session.server.url, { context, seconds: 1000 });
      const defaults = await read.phrases(page);
      await add(page, 'ここだけ');
      assert.equal(await page.visible('#notice-unsaved'), true);
      assert.match(await page.text('#notice-unsaved'), /ストレージが使えないので/);
      await checkListFile(page, ['ここだけ', ...defaults], 1000);
      await context.close();
    },
  );

  test("a link's list far past the engine's limit is taken up whole", async () => {
    // More items than one call takes arguments; the start itself is refused.
    const phrases = Array.from({ length: 300000 }, (_, i) => String(i % 10));
    const link = session.server.url + '#' + (await encodeHistory([{ time: 10, ...settingsWith(), phrases }]));
    const context = await contextWith({ [KEY]: formOf({}, ['自分の']) });
    const { page, errors } = await openPage(session.browser, link, { context, seconds: 30 });
    // Pressed from the page: the list takes seconds to build, longer than a driver's click waits.
    await page.evaluate(() => document.querySelector('#take-link-form').click());
    // All of it: the last phrase one End away, every option telling how
    // many there are (once the start's warning is closed).
    assert.notEqual(await read.warning(page), null);
    await page.click('#warning-ok');
    await page.focus('#phrases');
    await page.keyboard.press('End');
    assert.deepEqual(
      await page.$eval('#phrases', (list) => {
        const last = document.getElementById(list.getAttribute('aria-activedescendant'));
        return [last.textContent, last.getAttribute('aria-posinset'), last.getAttribute('aria-setsize')];
      }),
      [phrases.at(-1), String(phrases.length), String(phrases.length)],
    );
    assert.deepEqual(await errors(), []);
    await context.close();
  });

  test("a link's list and settings can be taken up, and the visitor's own brought back", async () => {
    const ownSettings = settingsWith({ width: '77', height: '22', breakage: '1' });
    const own = formOf(ownSettings, ['自分の', 'リスト']);
    const linkStarts = [
      { time: 10, ...settingsWith({ width: '40', height: '12', breakage: '0' }), phrases: ['リンクの'] },
      { time: 11, ...settingsWith({ width: '41', height: '12', breakage: '5' }), phrases: ['リンクの', 'リスト'] },
    ];
    const link = session.server.url + '#' + (await encodeHistory(linkStarts));
    const context = await contextWith({ [KEY]: own });
    const { page } = await openPage(session.browser, link, { context, seconds: 12 });
    assert.equal(await page.visible('#notice-link'), true);
    assert.deepEqual(await read.phrases(page), ['自分の', 'リスト']);
    await page.click('#take-link-form');
    assert.deepEqual(await read.settings(page), settingsOf(linkStarts[1]));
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
    assert.deepEqual(await read.settings(page), ownSettings);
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
