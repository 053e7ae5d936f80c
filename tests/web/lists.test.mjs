// Several lists under Node, without a page: two tabs' saves joined list by
// list lose no list and no phrase of one, whichever made, renamed or deleted
// a list while the other added a phrase; and the names a list may have.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { joinLists, listNameProblem, newListId, newListName } from '../../web/page/lists.js';

const list = (id, name, phrases, settings = ['60', '14', '3']) => ({ id, name, settings, phrases });
const A = list('1', 'リスト 1', ['ぬるぽ', 'ｶﾞｯ']);
const B = list('b', '雑談', ['おつかれ']);
// Each list as [id, name, phrases, settings].
const shape = (lists) => lists.map((l) => [l.id, l.name, l.phrases, l.settings]);

describe('two tabs at once', () => {
  // base: the lists the other tab saved over; theirs: its save; ours: this
  // tab's, which had not heard of it. joined: what both tabs end with.
  const cases = [
    {
      what: 'a list made here, a phrase added there',
      base: [A],
      ours: [A, B],
      theirs: [list('1', 'リスト 1', ['よそ', 'ぬるぽ', 'ｶﾞｯ'])],
      joined: [list('1', 'リスト 1', ['よそ', 'ぬるぽ', 'ｶﾞｯ']), B],
    },
    {
      what: 'a list made there, a phrase added here',
      base: [A],
      ours: [list('1', 'リスト 1', ['ここ', 'ぬるぽ', 'ｶﾞｯ'])],
      theirs: [A, B],
      joined: [list('1', 'リスト 1', ['ここ', 'ぬるぽ', 'ｶﾞｯ']), B],
    },
    {
      what: 'a list deleted there, a phrase added here to it: it stays, with the phrase',
      base: [A, B],
      ours: [A, list('b', '雑談', ['ここ', 'おつかれ'])],
      theirs: [A],
      joined: [A, list('b', '雑談', ['ここ', 'おつかれ'])],
    },
    {
      what: 'a list deleted there, a phrase added here to another',
      base: [A, B],
      ours: [list('1', 'リスト 1', ['ここ', 'ぬるぽ', 'ｶﾞｯ']), B],
      theirs: [A],
      joined: [list('1', 'リスト 1', ['ここ', 'ぬるぽ', 'ｶﾞｯ'])],
    },
    {
      what: 'a list deleted here, a phrase added there to it: it comes back, with the phrase',
      base: [A, B],
      ours: [A],
      theirs: [A, list('b', '雑談', ['よそ', 'おつかれ'])],
      deletedHere: ['b'],
      joined: [A, list('b', '雑談', ['よそ', 'おつかれ'])],
    },
    {
      what: 'a list deleted here, a phrase added there to another',
      base: [A, B],
      ours: [A],
      theirs: [list('1', 'リスト 1', ['よそ', 'ぬるぽ', 'ｶﾞｯ']), B],
      deletedHere: ['b'],
      joined: [list('1', 'リスト 1', ['よそ', 'ぬるぽ', 'ｶﾞｯ'])],
    },
    {
      what: 'a list this tab never heard of, in their save, stays',
      base: [A, B],
      ours: [A],
      theirs: [A, B],
      joined: [A, B],
    },
    {
      what: 'a list renamed there, a phrase added here to it',
      base: [A, B],
      ours: [A, list('b', '雑談', ['ここ', 'おつかれ'])],
      theirs: [A, list('b', '実況', ['おつかれ'])],
      joined: [A, list('b', '実況', ['ここ', 'おつかれ'])],
    },
    {
      what: 'a list renamed here, a phrase added there to it',
      base: [A, B],
      ours: [A, list('b', '実況', ['おつかれ'])],
      theirs: [A, list('b', '雑談', ['よそ', 'おつかれ'])],
      joined: [A, list('b', '実況', ['よそ', 'おつかれ'])],
    },
    {
      what: 'a setting changed here, another there, in one list',
      base: [A],
      ours: [list('1', 'リスト 1', A.phrases, ['70', '14', '3'])],
      theirs: [list('1', 'リスト 1', A.phrases, ['60', '14', '9'])],
      joined: [list('1', 'リスト 1', A.phrases, ['70', '14', '9'])],
    },
    {
      what: 'a list made in each with the same name: the one made here is numbered',
      base: [A],
      ours: [A, list('x', 'リスト 2', ['ここ'])],
      theirs: [A, list('y', 'リスト 2', ['よそ'])],
      joined: [A, list('x', 'リスト 2（2）', ['ここ']), list('y', 'リスト 2', ['よそ'])],
    },
    {
      what: 'each tab deleted the list the other kept: both stay, in the order of their ids',
      base: [A, B],
      ours: [B],
      theirs: [A],
      deletedHere: ['1'],
      joined: [A, B],
    },
    {
      what: 'the form their save replaced unknown: nothing of ours is taken for deleted there',
      base: null,
      ours: [A, B],
      theirs: [list('1', 'リスト 1', ['よそ'])],
      joined: [list('1', 'リスト 1', ['ぬるぽ', 'ｶﾞｯ', 'よそ']), B],
    },
  ];
  for (const c of cases) {
    test(c.what, () => {
      const joined = joinLists({ ...c, deletedHere: new Set(c.deletedHere) });
      assert.deepEqual(shape(joined), shape(c.joined));
      // The other tab, hearing the joined save over its own, takes it whole:
      // joining it again with either side changes nothing.
      assert.deepEqual(shape(joinLists({ base: c.theirs, ours: c.theirs, theirs: joined })), shape(joined));
    });
  }

  test('each tab deleting the list the other uses: both come to the same lists, and lose none', () => {
    const one = list('1', 'リスト 1', ['a']);
    const two = list('2', 'リスト 2', ['only in list 2']);
    // Tab A used list 1 and deleted it, tab B list 2; each hears the other's save.
    const inA = joinLists({ base: [one, two], ours: [two], theirs: [one], deletedHere: new Set(['1']) });
    const inB = joinLists({ base: [one, two], ours: [one], theirs: [two], deletedHere: new Set(['2']) });
    assert.deepEqual(shape(inA), shape(inB));
    assert.deepEqual(shape(inA), shape([one, two]));
  });

  test('a list of ours that the join keeps goes back after the list before it', () => {
    const C = list('c', '三つ目', ['c']);
    const joined = joinLists({ base: [A], ours: [A, B, C], theirs: [list('z', 'よそ', []), A] });
    assert.deepEqual(
      joined.map((l) => l.id),
      ['z', '1', 'b', 'c'],
    );
  });
});

describe('names', () => {
  const lists = [A, B];
  test('a new list is 「リスト n」, n one past the count, or the next one free', () => {
    assert.equal(newListName(lists), 'リスト 3');
    assert.equal(newListName([...lists, list('c', 'リスト 3', [])]), 'リスト 4');
    assert.equal(newListName([list('x', 'リスト 2', [])]), 'リスト 3');
  });

  test('a name must be non-empty, at most 40 characters and unique; it is text, never markup', () => {
    const cases = [
      ['', /空です/],
      ['  \t', /空です/],
      ['雑談', /「雑談」という名前のリストはもうあります/],
      ['🍣'.repeat(41), /40 文字までです（今は 41 文字）/],
      ['🍣'.repeat(40), null],
      ['<b>bold</b>', null],
      [' リスト 1', null],
    ];
    for (const [name, problem] of cases) {
      const said = listNameProblem(name, lists, '1');
      if (problem) assert.match(said, problem, name);
      else assert.equal(said, '', name);
    }
    // Its own name is no clash.
    assert.equal(listNameProblem('リスト 1', lists, '1'), '');
  });

  test('an id is new among the lists', () => {
    const ids = new Set();
    for (let i = 0; i < 1000; ++i) ids.add(newListId([]));
    assert.equal(ids.size, 1000);
    assert.match(newListId(lists), /^[0-9a-f]{12}$/);
  });
});
