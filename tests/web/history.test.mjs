// The link's form and the command line, without a browser.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { deflateRawSync } from 'node:zlib';
import { test } from 'node:test';

import {
  LINK_VERSION,
  MAX_STARTS,
  commandLine,
  decodeHistory,
  encodeHistory,
  shellQuote,
} from '../../web/page/history.js';
import { crc32 } from '../../web/page/crc32.js';
import { OLD_LINKS } from './old-link.mjs';

const phrases = ['なんで', '羨ましい'];
// The engine's settings table as the page gets it (names and initial values).
const rules = [
  { name: 'width', initial: 60 },
  { name: 'height', initial: 14 },
  { name: 'breakage', initial: 3 },
];
const start = (over) => ({ time: 1000, width: '60', height: '14', breakage: '3', phrases, ...over });
// A link of the first version, and of a later one (the second by default)
// with its check.
const packOld = (rows) => '1.' + deflateRawSync(Buffer.from(JSON.stringify(rows))).toString('base64url');
function pack(rows, { check, version = 2 } = {}) {
  const mark = `${version}.`;
  const packed = deflateRawSync(Buffer.from(JSON.stringify(rows)));
  const tail = Buffer.alloc(4);
  tail.writeUInt32LE(check ?? crc32(Buffer.concat([Buffer.from(mark), packed])));
  return mark + Buffer.concat([packed, tail]).toString('base64url');
}
const BASE64URL = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

// The link's check and the icons' chunks take the CRC-32 of zlib and PNG:
// its standard check value, and the empty input.
test('the CRC-32 is that of zlib and PNG', () => {
  assert.equal(crc32(new TextEncoder().encode('123456789')), 0xcbf43926);
  assert.equal(crc32(new Uint8Array(0)), 0);
});

test('a history comes back as it went in, lone surrogates and all', async () => {
  const starts = [
    start({ time: 0 }),
    start({ time: 4294967295, width: ' +60abc', phrases: ['', '\ud800x', '😀', "it's"] }),
    start({ time: 7, width: '', height: '\0', phrases: ['', '\ud800x', '😀', "it's"] }),
    start({ phrases: [] }),
  ];
  const fragment = await encodeHistory(starts);
  assert.match(fragment, new RegExp(`^${LINK_VERSION}\\.[A-Za-z0-9_-]+$`));
  assert.deepEqual(await decodeHistory(fragment), starts);
});

test("links of every version, today's too, still open to their histories", async () => {
  assert.deepEqual(
    OLD_LINKS.map(({ fragment }) => fragment.split('.')[0]),
    Array.from({ length: LINK_VERSION }, (_, i) => String(i + 1)),
    'a fixture for every version',
  );
  for (const { fragment, starts } of OLD_LINKS) {
    assert.deepEqual(await decodeHistory(fragment), starts);
    assert.deepEqual(await decodeHistory(fragment, rules), starts);
  }
  // Any history in the first version's form, too.
  const rows = [1, [5, '60', '14', '3', ['a']], [6, '61', '14', '3']];
  assert.deepEqual(await decodeHistory(packOld(rows)), [
    start({ time: 5, phrases: ['a'] }),
    start({ time: 6, width: '61', phrases: ['a'] }),
  ]);
});

test('a link with one character changed is refused or reads as the same history', async () => {
  const texts = (n) => Array.from({ length: n }, (_, i) => `ﾇﾎﾞ${i}の${'x'.repeat(i % 7)}`);
  const histories = [
    [start()],
    [
      start(),
      start({ time: 1001, width: '80', phrases: texts(12) }),
      start({ time: 1001, breakage: '9' }),
      start({ time: 1002, height: '20', phrases: texts(5) }),
    ],
  ];
  for (const starts of histories) {
    const fragment = await encodeHistory(starts);
    for (let i = 0; i < fragment.length; ++i) {
      for (const c of BASE64URL + '.=+/%~ 1') {
        if (c === fragment[i]) continue;
        const changed = fragment.slice(0, i) + c + fragment.slice(i + 1);
        const read = await decodeHistory(changed).catch(() => null);
        if (read !== null) assert.deepEqual(read, starts, changed);
      }
    }
  }
});

// Links name their settings, so the engine's table may grow or shrink
// under an old link.
test("a link opens with the engine's settings: one it lacks at its initial value, one it has no more dropped", async () => {
  const more = [...rules, { name: 'depth', initial: 5 }];
  for (const { fragment, starts } of OLD_LINKS) {
    assert.deepEqual(
      await decodeHistory(fragment, more),
      starts.map((s) => ({ ...s, depth: '5', phrases: s.phrases })),
    );
  }
  const deep = [start({ depth: '7' }), start({ time: 1001, depth: '' })];
  const fragment = await encodeHistory(deep);
  assert.deepEqual(await decodeHistory(fragment), deep);
  assert.deepEqual(await decodeHistory(fragment, more), deep);
  assert.deepEqual(await decodeHistory(fragment, rules), [start(), start({ time: 1001 })]);
  // Names, not places: a link that lists its settings in another order.
  const reordered = pack({ settings: ['breakage', 'width'], starts: [[9, ['0', '33'], ['x']]] }, { version: 3 });
  assert.deepEqual(await decodeHistory(reordered, rules), [
    start({ time: 9, width: '33', breakage: '0', phrases: ['x'] }),
  ]);
});

test('links that are not histories are refused', async () => {
  const named = (history, options) => pack(history, { version: 3, ...options });
  const names = ['width', 'height', 'breakage'];
  const refused = [
    '',
    '.',
    '3.AAAA',
    '02.AAAA',
    'constructor.AAAA',
    '__proto__.AAAA',
    '1.***',
    '2.***',
    '2.AAAA',
    '1.' + Buffer.from('not deflate').toString('base64url'),
    packOld({}),
    packOld([2, [1, '60', '14', '3', []]]),
    packOld([1]),
    packOld([[1, '60', '14', '3', []]]),
    pack({}),
    pack([]),
    pack([1, [1, '60', '14', '3', []]]),
    pack([[1, '60', '14', '3', []]], { check: 0 }), // the check does not match
    pack([[1, '60', '14', '3']]), // no list to repeat
    pack([[-1, '60', '14', '3', []]]),
    pack([[2 ** 32, '60', '14', '3', []]]),
    pack([[1.5, '60', '14', '3', []]]),
    pack([[1, 60, '14', '3', []]]),
    pack([[1, '60', '14', '3', [1]]]),
    pack([[1, '60', '14', '3', [], 'extra']]),
    pack(Array.from({ length: MAX_STARTS + 1 }, () => [1, '60', '14', '3', []])),
    packOld([1, ...Array.from({ length: MAX_STARTS + 1 }, () => [1, '60', '14', '3', []])]),
    // Unpacks too far.
    '1.' + deflateRawSync(Buffer.alloc(5 * 1024 * 1024, 32)).toString('base64url'),
    pack(' '.repeat(5 * 1024 * 1024)),
    named([]),
    named({ settings: names }),
    named({ settings: names, starts: [] }),
    named({ settings: names, starts: [[1, ['60', '14', '3'], []]], more: 1 }),
    named({ settings: names, starts: [[1, ['60', '14', '3'], []]] }, { check: 0 }),
    pack({ settings: names, starts: [[1, ['60', '14', '3'], []]] }), // another version's mark
    named({ settings: names, starts: [[1, ['60', '14'], []]] }),
    named({ settings: names, starts: [[1, ['60', '14', 3], []]] }),
    named({ settings: names, starts: [[1, '60', '14', '3', []]] }),
    named({ settings: names, starts: [[1, ['60', '14', '3']]] }), // no list to repeat
    named({ settings: names, starts: [[1, ['60', '14', '3'], [], 'extra']] }),
    named({ settings: ['width', 'width', 'breakage'], starts: [[1, ['60', '14', '3'], []]] }),
    named({ settings: ['width', 'time', 'breakage'], starts: [[1, ['60', '14', '3'], []]] }),
    named({ settings: ['width', 'phrases', 'breakage'], starts: [[1, ['60', '14', '3'], []]] }),
    named({ settings: ['width', '__proto__', 'breakage'], starts: [[1, ['60', '14', '3'], []]] }),
    named({ settings: ['width', 7, 'breakage'], starts: [[1, ['60', '14', '3'], []]] }),
    named({ settings: 'width', starts: [[1, ['60', '14', '3'], []]] }),
  ];
  for (const fragment of refused) {
    await assert.rejects(decodeHistory(fragment), undefined, fragment.slice(0, 60));
  }
});

test('a command line only where one kelpo-dive command makes the dive', () => {
  assert.equal(commandLine([start()], rules, phrases), 'kelpo-dive --seed 1000');
  assert.equal(commandLine([start(), start()], rules, phrases), 'kelpo-dive --seed 1000 --count 2');
  assert.equal(
    commandLine([start({ width: '80', phrases: ['a b'] })], rules, phrases),
    "kelpo-dive --seed 1000 --width=80 -- 'a b'",
  );
  assert.equal(
    commandLine([start({ breakage: '0', height: '9', width: '1' })], rules, phrases),
    'kelpo-dive --seed 1000 --width=1 --height=9 --breakage=0',
  );
  for (const chain of [
    [start(), start({ time: 1001 })],
    [start(), start({ width: '61' })],
    [start(), start({ breakage: '2' })],
    [start(), start({ phrases: ['x'] })],
    [start({ phrases: ['a\0b'] })],
    [start({ height: '1\0' })],
    [],
  ]) {
    assert.equal(commandLine(chain, rules, phrases), null, JSON.stringify(chain));
  }
});

// A link can repeat one long list in every start; making its link and its
// command line again reads that list a few times, not once a start.
test('a list repeated in every start is read once for the link and the command line', async () => {
  let reads = 0;
  const list = Array(10_000).fill('x');
  const long = new Proxy(list, {
    get(target, key, receiver) {
      if (typeof key === 'string' && /^\d+$/.test(key)) reads += 1;
      return Reflect.get(target, key, receiver);
    },
  });
  const starts = Array.from({ length: MAX_STARTS }, () => start({ phrases: long }));
  const fragment = await encodeHistory(starts);
  const command = commandLine(starts, rules, phrases);
  assert.ok(reads <= 4 * list.length, `${reads} reads of a list of ${list.length}`);
  assert.equal(command, `kelpo-dive --seed 1000 --count ${MAX_STARTS} -- ${list.join(' ')}`);
  const back = await decodeHistory(fragment);
  assert.equal(back.length, MAX_STARTS);
  assert.deepEqual(back[0], { ...start(), phrases: list });
  assert.ok(back.every((s) => s.phrases === back[0].phrases));
});

test('the command line follows the settings table, a rule added included', () => {
  const more = [...rules, { name: 'depth', initial: 5 }];
  const deep = (over) => start({ depth: '5', ...over });
  assert.equal(commandLine([deep()], more, phrases), 'kelpo-dive --seed 1000');
  assert.equal(
    commandLine([deep({ depth: '7', height: '20' })], more, phrases),
    'kelpo-dive --seed 1000 --height=20 --depth=7',
  );
  assert.equal(commandLine([deep(), deep({ depth: '6' })], more, phrases), null);
  assert.equal(commandLine([deep({ depth: 'a\0' })], more, phrases), null);
});

test('a quoted word reaches a shell as itself, on one line', () => {
  const plain = ["it's", '$(echo no)', '`echo no`', '"$HOME"', '\\n', ' ', '', '-n', '*', '!!', 'ｶﾞｯ', "$'x'"];
  // Line breaks and other controls need $'…', which dash (Debian's sh) lacks.
  const controls = ['a\nb', '\r', 'x\r\n', "\t'\\\n", '\x1b[31m', '\x01' + '7', '\x7f', '\n$(echo no)\n'];
  const script = 'for w in "$@"; do printf "%s\\0" "$w"; done';
  for (const [shell, words] of [
    ['sh', plain],
    ['bash', [...plain, ...controls]],
  ]) {
    const quoted = words.map(shellQuote).join(' ');
    // eslint-disable-next-line no-control-regex -- no control character may be left bare
    assert.doesNotMatch(quoted, /[\0-\x1f\x7f]/);
    const run = spawnSync(shell, ['-c', `set -- ${quoted}; ${script}`], { encoding: 'utf8' });
    assert.deepEqual(run.stdout.split('\0').slice(0, -1), words, shell);
  }
});
