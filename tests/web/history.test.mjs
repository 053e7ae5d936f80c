// The link's form and the command line, without a browser.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { deflateRawSync } from 'node:zlib';
import { test } from 'node:test';

import { MAX_STARTS, commandLine, decodeHistory, encodeHistory, shellQuote } from '../../web/history.js';

const defaults = { settings: [60, 14, 3], phrases: ['なんで', '羨ましい'] };
const start = (over) => ({ time: 1000, width: '60', height: '14', breakage: '3', phrases: defaults.phrases, ...over });
const pack = (rows) => '1.' + deflateRawSync(Buffer.from(JSON.stringify(rows))).toString('base64url');

test('a history comes back as it went in, lone surrogates and all', async () => {
  const starts = [
    start({ time: 0 }),
    start({ time: 4294967295, width: ' +60abc', phrases: ['', '\ud800x', '😀', "it's"] }),
    start({ time: 7, width: '', height: '\0', phrases: ['', '\ud800x', '😀', "it's"] }),
    start({ phrases: [] }),
  ];
  const fragment = await encodeHistory(starts);
  assert.match(fragment, /^1\.[A-Za-z0-9_-]+$/);
  assert.deepEqual(await decodeHistory(fragment), starts);
});

test('links that are not histories are refused', async () => {
  const refused = [
    '', '2.AAAA', '1.***', '1.' + Buffer.from('not deflate').toString('base64url'),
    pack({}), pack([2, [1, '60', '14', '3', []]]), pack([1]),
    pack([1, [1, '60', '14', '3']]),               // no list to repeat
    pack([1, [-1, '60', '14', '3', []]]), pack([1, [2 ** 32, '60', '14', '3', []]]),
    pack([1, [1.5, '60', '14', '3', []]]), pack([1, [1, 60, '14', '3', []]]),
    pack([1, [1, '60', '14', '3', [1]]]), pack([1, [1, '60', '14', '3', [], 'extra']]),
    pack([1, ...Array.from({ length: MAX_STARTS + 1 }, () => [1, '60', '14', '3', []])]),
    '1.' + deflateRawSync(Buffer.alloc(5 * 1024 * 1024, 32)).toString('base64url'),  // unpacks too far
  ];
  for (const fragment of refused) {
    await assert.rejects(decodeHistory(fragment), undefined, fragment.slice(0, 60));
  }
});

test('a command line only where one kelpo-dive command makes the dive', () => {
  assert.equal(commandLine([start()], defaults), 'kelpo-dive --seed 1000');
  assert.equal(commandLine([start(), start()], defaults), 'kelpo-dive --seed 1000 --count 2');
  assert.equal(commandLine([start({ width: '80', phrases: ['a b'] })], defaults),
    "kelpo-dive --seed 1000 --width=80 -- 'a b'");
  for (const chain of [
    [start(), start({ time: 1001 })], [start(), start({ width: '61' })],
    [start(), start({ phrases: ['x'] })], [start({ phrases: ['a\0b'] })], [],
  ]) {
    assert.equal(commandLine(chain, defaults), null, JSON.stringify(chain));
  }
});

test('a quoted word reaches a shell as itself', () => {
  const words = ["it's", '$(echo no)', '`echo no`', '"$HOME"', '\\n', ' ', '', '-n', '*', 'a\nb', '!!', 'ｶﾞｯ'];
  const script = 'for w in "$@"; do printf "%s\\0" "$w"; done';
  const line = `set -- ${words.map(shellQuote).join(' ')}; ${script}`;
  const run = spawnSync('sh', ['-c', line], { encoding: 'utf8' });
  assert.deepEqual(run.stdout.split('\0').slice(0, -1), words);
});
