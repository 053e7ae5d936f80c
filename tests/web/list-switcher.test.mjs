// Several lists by name: made, renamed, switched to and deleted, each with
// its settings, the one in use kept across visits; undo goes back over each
// of those steps; two tabs at once lose no list and no phrase of one.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { fillStorage, openPage, read, setSettings, settingsWith, useBrowserAndServer } from './support.mjs';

const session = useBrowserAndServer();

const KEY = 'kelpo.form';
const stored = (page) => page.evaluate((k) => JSON.parse(localStorage.getItem(k)), KEY);

const names = (page) => page.$$eval('#list-select option', (options) => options.map((o) => o.textContent));
const inUse = (page) => page.$eval('#list-select', (s) => s.selectedOptions[0]?.textContent ?? null);
// A list chosen as a visitor's choice in the select does (by script: the
// drivers open a select's menu each their own way).
const choose = (page, name) =>
  page.$eval(
    '#list-select',
    (select, n) => {
      select.value = [...select.options].find((o) => o.textContent === n).value;
      select.dispatchEvent(new Event('change', { bubbles: true }));
    },
    name,
  );

async function add(page, phrase) {
  await page.fill('#phrase-input', phrase);
  await page.press('#phrase-input', 'Enter');
}

async function rename(page, name) {
  await page.click('#rename-list');
  await page.fill('#list-name', name);
  await page.press('#list-name', 'Enter');
}

// What the page shows of the list in use and its settings.
const shown = async (page) => ({
  list: await inUse(page),
  phrases: await read.phrases(page),
  settings: await read.settings(page),
});

// A context whose storage holds `form` before the page first opens.
async function contextWith(form) {
  const context = await session.browser.newContext();
  const tab = await context.newPage();
  await tab.goto(session.server.url + 'icon-192.png', { ready: false });
  await tab.evaluate(([k, v]) => localStorage.setItem(k, v), [KEY, form]);
  return context;
}

// Ways two tabs meet that once lost a phrase or a list.
describe('two tabs and what each has not stored', () => {
  test("a change here that a full storage could not keep is joined with the other tab's save, not lost", async () => {
    const context = await session.browser.newContext();
    const { page: one } = await openPage(session.browser, session.server.url, { context });
    const { page: two } = await openPage(session.browser, session.server.url, { context });
    await add(one, 'まず');
    await two.waitFor(() => document.querySelector('#phrases li')?.textContent === 'まず');
    await fillStorage(one, 'other.');
    await add(one, 'ここだけ');
    assert.equal(await one.visible('#notice-unsaved'), true);
    // The other tab's smaller form fits: a take-back there.
    await two.focus('#phrases');
    await two.keyboard.press('End');
    await two.keyboard.press('Enter');
    await one.waitFor(() => !document.querySelector('#phrases li:last-child')?.textContent.includes('ヌボ'));
    assert.equal((await read.phrases(one))[0], 'ここだけ');
    await context.close();
  });

  test('an undo keeps what another tab added since the change it takes back', async () => {
    const context = await session.browser.newContext();
    const { page: one } = await openPage(session.browser, session.server.url, { context });
    const { page: two } = await openPage(session.browser, session.server.url, { context });
    const defaults = await read.phrases(one);
    await one.click('#clear');
    await two.waitFor(() => document.querySelectorAll('#phrases li').length === 0);
    await add(two, 'よそのタブ');
    await one.waitFor(() => document.querySelector('#phrases li')?.textContent === 'よそのタブ');
    await one.click('#undo');
    assert.deepEqual(await read.phrases(one), ['よそのタブ', ...defaults]);
    await two.waitFor(() => document.querySelectorAll('#phrases li').length > 1);
    assert.deepEqual(await read.phrases(two), ['よそのタブ', ...defaults]);
    await context.close();
  });

  // Another tab's save that has not reached this one yet: each change looks first.
  for (const [what, change] of [
    ['「クリア」', (page) => page.click('#clear')],
    ['「初期設定に戻す」', (page) => page.click('#defaults')],
    ['an undo', (page) => page.click('#undo')],
  ]) {
    test(`${what} keeps a list another tab made a moment before`, async () => {
      const { context, page } = await openPage(session.browser, session.server.url);
      await add(page, 'ここ');
      // Written as the other tab's save whose event has not come yet.
      await page.evaluate((k) => {
        const form = JSON.parse(localStorage.getItem(k));
        form.lists.push({ ...form.lists[0], id: 'z', name: 'よそ', phrases: ['z'] });
        localStorage.setItem(k, JSON.stringify(form));
      }, KEY);
      await change(page);
      assert.deepEqual(
        (await stored(page)).lists.map((l) => l.name),
        ['リスト 1', 'よそ'],
      );
      assert.deepEqual(await names(page), ['リスト 1', 'よそ']);
      await context.close();
    });
  }

  test('an undo while a name is typed closes the name box: its OK renames no other list', async () => {
    const { context, page } = await openPage(session.browser, session.server.url);
    await page.click('#new-list');
    await page.click('#rename-list');
    await page.fill('#list-name', '買い物');
    await page.press('#list-name-ok', 'Control+z');
    assert.equal(await page.visible('#list-name'), false);
    assert.deepEqual(await names(page), ['リスト 1']);
    await context.close();
  });
});

describe('several lists', () => {
  test('lists are made, renamed, switched to and deleted, each with its settings, the one in use kept across visits', async () => {
    const context = await session.browser.newContext();
    const { page, errors } = await openPage(session.browser, session.server.url, { context });
    const defaults = await read.phrases(page);
    assert.deepEqual(await names(page), ['リスト 1']);
    assert.equal(await page.attribute('#delete-list', 'disabled'), '', 'the last list cannot go');

    await page.click('#new-list');
    assert.deepEqual(await names(page), ['リスト 1', 'リスト 2']);
    assert.deepEqual(await shown(page), { list: 'リスト 2', phrases: [], settings: settingsWith() });
    await add(page, 'ぬるぽ');
    await setSettings(page, { width: '40', height: '10', breakage: '0' });

    // A name must be there and be new; it is text, never markup.
    await rename(page, ' \t');
    assert.match(await page.text('#list-name-hint'), /リストの名前が空です/);
    assert.equal(await page.attribute('#list-name', 'aria-invalid'), 'true');
    assert.equal(await page.visible('#list-name'), true);
    await page.fill('#list-name', 'リスト 1');
    await page.press('#list-name', 'Enter');
    assert.match(await page.text('#list-name-hint'), /「リスト 1」という名前のリストはもうあります/);
    await page.fill('#list-name', '<b>雑談</b>');
    assert.equal(await page.visible('#list-name-hint'), false, 'the hint goes as the name changes');
    await page.click('#list-name-ok');
    assert.equal(await page.visible('#list-name'), false);
    assert.deepEqual(await names(page), ['リスト 1', '<b>雑談</b>']);
    assert.equal(await page.$$eval('#list-select option *', (e) => e.length), 0);
    // Escape leaves the name as it was.
    await page.click('#rename-list');
    await page.fill('#list-name', 'ちがう');
    await page.press('#list-name', 'Escape');
    assert.deepEqual(await names(page), ['リスト 1', '<b>雑談</b>']);
    assert.equal(await read.focus(page), 'rename-list');

    await choose(page, 'リスト 1');
    assert.deepEqual(await shown(page), { list: 'リスト 1', phrases: defaults, settings: settingsWith() });
    await page.reload();
    assert.deepEqual(await shown(page), { list: 'リスト 1', phrases: defaults, settings: settingsWith() });
    await choose(page, '<b>雑談</b>');
    const chat = {
      list: '<b>雑談</b>',
      phrases: ['ぬるぽ'],
      settings: settingsWith({ width: '40', height: '10', breakage: '0' }),
    };
    assert.deepEqual(await shown(page), chat);
    await page.reload();
    assert.deepEqual(await shown(page), chat, 'the list last in use opens');

    // Deleted with a word and 「元に戻す」 in the status line.
    await page.click('#delete-list');
    assert.deepEqual(await names(page), ['リスト 1']);
    assert.deepEqual(await read.phrases(page), defaults);
    assert.match(await page.text('#status'), /リスト「<b>雑談<\/b>」を削除しました/);
    assert.equal(await page.visible('#status-undo'), true);
    assert.equal(await read.focus(page), 'list-select', 'the focus stays in the switcher');
    assert.equal((await stored(page)).lists.length, 1);
    await page.click('#status-undo');
    assert.deepEqual(await names(page), ['リスト 1', '<b>雑談</b>']);
    assert.deepEqual(await shown(page), chat);
    await page.reload();
    assert.deepEqual(await shown(page), chat);
    assert.deepEqual(await errors(), []);
    await context.close();
  });

  test("a stored form's lists open as text, whatever their names and ids hold", async () => {
    const lists = [
      { id: '__proto__', name: '<img src=x onerror="window.kelpoHit=1">', settings: {}, phrases: ['a'] },
      { id: 'constructor', name: '', settings: { width: '31' }, phrases: [] },
      ...Array.from({ length: 2000 }, (_, i) => ({ id: `n${i}`, name: `リスト ${i}`, settings: {}, phrases: [] })),
    ];
    for (const current of [5, 'none', 'constructor']) {
      const context = await contextWith(JSON.stringify({ version: 3, current, lists }));
      const { page, errors } = await openPage(session.browser, session.server.url, { context });
      const shownNames = await names(page);
      assert.equal(shownNames.length, lists.length);
      assert.deepEqual(shownNames.slice(0, 2), [lists[0].name, '']);
      assert.equal(await page.evaluate(() => window.kelpoHit ?? null), null);
      assert.equal(await page.$$eval('#list-switcher img', (e) => e.length), 0);
      // A list in use that is none of them: the first.
      assert.deepEqual(
        await read.settings(page),
        current === 'constructor' ? settingsWith({ width: '31' }) : settingsWith(),
        String(current),
      );
      assert.equal(await page.visible('#notice-storage'), false);
      assert.deepEqual(await errors(), []);
      await context.close();
    }
  });

  test('undo goes back over a switch to the list before it, so each step undone is undone in its own list', async () => {
    const { context, page } = await openPage(session.browser, session.server.url);
    const defaults = await read.phrases(page);
    const seen = [await shown(page)];
    const steps = [
      () => page.click('#new-list'),
      () => add(page, 'a'),
      () => rename(page, '二つ目'),
      () => choose(page, 'リスト 1'),
      () => add(page, 'b'),
      async () => {
        await setSettings(page, { width: '33' });
        await page.focus('#list-select'); // the edit is made once the box is left
      },
      () => choose(page, '二つ目'),
      () => page.click('#delete-list'),
    ];
    for (const step of steps) {
      await step();
      seen.push(await shown(page));
    }
    assert.deepEqual(seen.at(-1), {
      list: 'リスト 1',
      phrases: ['b', ...defaults],
      settings: settingsWith({ width: '33' }),
    });
    // Back step by step, by the button and by Ctrl+Z with the focus on the select.
    for (let i = steps.length - 1; i >= 0; --i) {
      if (i % 2) await page.click('#undo');
      else {
        await page.focus('#list-select');
        await page.keyboard.press('Control+Z');
      }
      assert.deepEqual(await shown(page), seen[i], `undone to step ${i}`);
    }
    assert.deepEqual(await names(page), ['リスト 1']);
    for (let i = 1; i <= steps.length; ++i) {
      await page.click('#redo');
      assert.deepEqual(await shown(page), seen[i], `redone to step ${i}`);
    }
    assert.deepEqual(await names(page), ['リスト 1']);
    await context.close();
  });

  // The other tab's save is an event with the form it was made over (as
  // storage.test.mjs's race): this tab made its own change meanwhile.
  const two = {
    version: 3,
    current: 'b',
    lists: [
      { id: '1', name: 'リスト 1', settings: settingsWith(), phrases: ['ぬるぽ', 'ｶﾞｯ'] },
      {
        id: 'b',
        name: '雑談',
        settings: settingsWith({ width: '40', height: '10', breakage: '0' }),
        phrases: ['おつかれ'],
      },
    ],
  };
  const list = (form, id) => form.lists.find((l) => l.id === id);
  const races = [
    {
      what: 'a list made there, a phrase added here',
      theirs: (f) => f.lists.push({ id: 'z', name: 'よそ', settings: settingsWith(), phrases: ['z'] }),
      ours: (page) => add(page, 'ここ'),
      lists: [
        ['リスト 1', ['ぬるぽ', 'ｶﾞｯ']],
        ['雑談', ['ここ', 'おつかれ']],
        ['よそ', ['z']],
      ],
    },
    {
      what: 'a list renamed there, a phrase added here to it',
      theirs: (f) => (list(f, 'b').name = '実況'),
      ours: (page) => add(page, 'ここ'),
      lists: [
        ['リスト 1', ['ぬるぽ', 'ｶﾞｯ']],
        ['実況', ['ここ', 'おつかれ']],
      ],
    },
    {
      what: 'the list in use here deleted there, a phrase added here to it',
      theirs: (f) => f.lists.splice(1, 1),
      ours: (page) => add(page, 'ここ'),
      lists: [
        ['リスト 1', ['ぬるぽ', 'ｶﾞｯ']],
        ['雑談', ['ここ', 'おつかれ']],
      ],
    },
    {
      what: 'a phrase added there, a list made here',
      theirs: (f) => list(f, '1').phrases.unshift('よそ'),
      ours: (page) => page.click('#new-list'),
      lists: [
        ['リスト 1', ['よそ', 'ぬるぽ', 'ｶﾞｯ']],
        ['雑談', ['おつかれ']],
        ['リスト 3', []],
      ],
    },
    {
      what: 'a phrase added there to a list renamed here',
      theirs: (f) => list(f, 'b').phrases.unshift('よそ'),
      ours: (page) => rename(page, '実況'),
      lists: [
        ['リスト 1', ['ぬるぽ', 'ｶﾞｯ']],
        ['実況', ['よそ', 'おつかれ']],
      ],
    },
    {
      what: 'a phrase added there to a list deleted here: it comes back with it',
      theirs: (f) => list(f, 'b').phrases.unshift('よそ'),
      ours: (page) => page.click('#delete-list'),
      lists: [
        ['リスト 1', ['ぬるぽ', 'ｶﾞｯ']],
        ['雑談', ['よそ', 'おつかれ']],
      ],
    },
    {
      what: 'a phrase added there to another list than the one deleted here',
      theirs: (f) => list(f, '1').phrases.unshift('よそ'),
      ours: (page) => page.click('#delete-list'),
      lists: [['リスト 1', ['よそ', 'ぬるぽ', 'ｶﾞｯ']]],
    },
  ];
  test('a list made, renamed or deleted in one tab and a phrase added in the other, at once, lose nothing', async () => {
    for (const race of races) {
      const base = JSON.stringify(two);
      const theirs = structuredClone(two);
      race.theirs(theirs);
      const context = await contextWith(base);
      const { page, errors } = await openPage(session.browser, session.server.url, { context });
      await race.ours(page);
      await page.evaluate(
        ([oldValue, newValue]) =>
          dispatchEvent(
            new StorageEvent('storage', { key: 'kelpo.form', oldValue, newValue, storageArea: localStorage }),
          ),
        [base, JSON.stringify(theirs)],
      );
      const joined = (await stored(page)).lists.map((l) => [l.name, l.phrases]);
      assert.deepEqual(joined, race.lists, race.what);
      assert.deepEqual(
        await names(page),
        race.lists.map(([name]) => name),
        race.what,
      );
      const current = await inUse(page);
      const here = race.lists.find(([name]) => name === current);
      assert.deepEqual(await read.phrases(page), here[1], race.what);
      assert.deepEqual(await errors(), []);
      await context.close();
    }
  });

  test(
    'two tabs: a list made, renamed or deleted in one shows in the other; the list in use there deleted here is said, and undo there brings it back',
    { timeout: 600000 },
    async () => {
      const context = await session.browser.newContext();
      const { page: one } = await openPage(session.browser, session.server.url, { context });
      const { page: other } = await openPage(session.browser, session.server.url, { context });
      const namesAre = (page, want) =>
        page.waitFor(
          (w) => JSON.stringify([...document.querySelectorAll('#list-select option')].map((o) => o.textContent)) === w,
          JSON.stringify(want),
        );
      await one.click('#new-list');
      await namesAre(other, ['リスト 1', 'リスト 2']);
      await rename(one, '実況');
      await namesAre(other, ['リスト 1', '実況']);
      await choose(other, '実況');
      await add(other, 'よそのタブ');
      await one.waitFor(() => document.querySelector('#phrases li')?.textContent === 'よそのタブ');
      // Deleted in one while in use in the other: the other says so and can bring it back.
      await one.click('#delete-list');
      await namesAre(other, ['リスト 1']);
      assert.equal(await inUse(other), 'リスト 1');
      assert.match(
        await other.text('#status'),
        /このタブのリスト「実況」は別のタブで削除されたので、「リスト 1」にしました/,
      );
      await other.click('#status-undo');
      assert.deepEqual(await shown(other), { list: '実況', phrases: ['よそのタブ'], settings: settingsWith() });
      await namesAre(one, ['リスト 1', '実況']);
      await choose(one, '実況');
      assert.deepEqual(await read.phrases(one), ['よそのタブ']);
      await context.close();
    },
  );

  for (const width of [360, 1280]) {
    test(`the switcher at ${width} px: 44 px targets on a phone, each control named`, async () => {
      const { context, page } = await openPage(session.browser, session.server.url, {
        viewport: { width, height: 800 },
      });
      await page.click('#new-list');
      await rename(page, 'とても長い名前のリストです。とても長い名前のリストです。');
      const controls = () =>
        page.$$eval('#list-switcher :is(select, input, button)', (elements) =>
          elements
            .filter((e) => e.getClientRects().length > 0)
            .map((e) => ({
              id: e.id,
              height: e.getBoundingClientRect().height,
              right: e.getBoundingClientRect().right,
              name: e.labels?.[0]?.textContent ?? e.textContent,
            })),
        );
      const pageWidth = await page.evaluate(() => document.documentElement.clientWidth);
      const fit = async () => {
        for (const c of await controls()) {
          if (width === 360) assert.ok(c.height >= 44, `${c.id} is ${c.height} px high`);
          assert.ok(c.right <= pageWidth, `${c.id} within the page`);
          assert.notEqual(c.name.trim(), '', `${c.id} has a name`);
        }
      };
      await fit();
      await page.click('#rename-list');
      await page.fill('#list-name', 'リスト 1');
      await page.click('#list-name-ok');
      await fit();
      await page.click('#list-name-cancel');
      await fit();
      await context.close();
    });
  }
});
