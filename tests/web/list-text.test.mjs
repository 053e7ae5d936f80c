// A list file under Node, without a page: what the page opens is the list
// kelpo-dive reads from the same file (the same dive for the same seed), what
// it saves kelpo-dive reads as the same phrases, and what it refuses says why.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { loadEngine } from '../../web/page/engine.js';
import { MAX_LIST_FILE_BYTES, readListFile, writeListFile } from '../../web/page/list-text.js';
import { diveTool, settingsWith, webDir } from './support.mjs';

const folder = mkdtempSync(join(tmpdir(), 'kelpo-list-file-'));
after(() => rmSync(folder, { recursive: true, force: true }));

const wasm = readFileSync(join(webDir, 'kelpo.wasm'));
// A fresh instance for each dive, as a fresh kelpo-dive process is.
const freshEngine = () => loadEngine(wasm);
const SETTINGS = settingsWith();

const bytesOf = (...parts) =>
  Buffer.concat(parts.map((part) => (typeof part === 'string' ? Buffer.from(part, 'utf8') : Buffer.from(part))));

async function read(bytes) {
  const engine = await freshEngine();
  return readListFile(new Uint8Array(bytes), { name: '「list.txt」', engine, maxPhrases: engine.maxPhrases });
}

// kelpo-dive's answer for the file, and the page's engine's for its phrases.
let fileCount = 0;
function kelpoDiveOn(bytes, encoding) {
  const path = join(folder, `list-${++fileCount}.txt`);
  writeFileSync(path, bytes);
  const args = ['--seed', '7', '--encoding', encoding, '--phrases', path];
  for (const [name, text] of Object.entries(SETTINGS)) args.push(`--${name}`, text);
  const run = spawnSync(diveTool, args);
  return { status: run.status, out: run.stdout, err: run.stderr.toString() };
}

async function pageDive(phrases) {
  const engine = await freshEngine();
  return engine.run({ time: 7, phrases, ...SETTINGS });
}

async function assertSameDive(bytes, encoding, phrases, label) {
  const native = kelpoDiveOn(bytes, encoding);
  const page = await pageDive(phrases);
  if (page.ok) {
    assert.equal(native.status, 0, `${label}: ${native.err}`);
    // kelpo-dive writes the dive in the file's encoding.
    const expected = encoding === 'cp932' ? Buffer.from(page.bytes) : Buffer.from(page.text, 'utf8');
    assert.deepEqual(native.out, expected, label);
  } else {
    assert.equal(native.status, 1, `${label}: kelpo-dive should refuse as the page's engine does`);
    assert.ok(native.err.includes(page.text), `${label}: ${native.err}`);
  }
}

const sjis = (hex) => Buffer.from(hex.replace(/ /g, ''), 'hex');

const OPENED = [
  ['UTF-8, LF', bytesOf('ぬるぽ\nｶﾞｯ\n'), 'utf-8', ['ぬるぽ', 'ｶﾞｯ']],
  ['UTF-8, CR LF, no last line end', bytesOf('ぬるぽ\r\nｶﾞｯ'), 'utf-8', ['ぬるぽ', 'ｶﾞｯ']],
  ['UTF-8 with a byte-order mark', bytesOf([0xef, 0xbb, 0xbf], 'ぬるぽ\r\n'), 'utf-8', ['ぬるぽ']],
  ['empty lines are phrases', bytesOf('a\n\n\nb\n'), 'utf-8', ['a', '', '', 'b']],
  ['a CR inside a line, and one that ends the file', bytesOf('a\rb\r\nc\r'), 'utf-8', ['a\rb', 'c\r']],
  ["a CR before CR LF is the line's own", bytesOf('a\r\r\n'), 'utf-8', ['a\r']],
  [
    'characters code page 932 lacks, and mapped ones',
    bytesOf('おつかれ🍣\n¥100〜\n'),
    'utf-8',
    ['おつかれ🍣', '¥100〜'],
  ],
  ['Shift-JIS', sjis('82 CA 82 E9 82 DB 0D 0A B6 DE AF'), 'cp932', ['ぬるぽ', 'ｶﾞｯ']],
  ['Shift-JIS with NEC and IBM extensions', sjis('87 40 0A FA 40 0A'), 'cp932', ['①', 'ⅰ']],
  ['an empty file', bytesOf(''), 'utf-8', []],
  ['one line end alone', bytesOf('\n'), 'utf-8', ['']],
  ['a line wider than the width', bytesOf('x'.repeat(61) + '\n'), 'utf-8', ['x'.repeat(61)]],
  ['256 lines', bytesOf('a\n'.repeat(256)), 'utf-8', Array(256).fill('a')],
];

test('a file kelpo-dive reads opens as the list it reads, in the encoding it is given', async () => {
  for (const [label, bytes, encoding, phrases] of OPENED) {
    const opened = await read(bytes);
    assert.deepEqual(opened, { phrases, encoding }, label);
    await assertSameDive(bytes, encoding, phrases, label);
  }
});

const REFUSED = [
  ['UTF-16 little-endian', bytesOf([0xff, 0xfe, 0x61, 0]), /UTF-16/, 2],
  ['UTF-16 big-endian', bytesOf([0xfe, 0xff, 0, 0x61]), /UTF-16/, 2],
  ['a NUL byte, named by its line', bytesOf('a\nb\0c\n'), /2 行目に NUL/, 2],
  [
    'not UTF-8 after a byte-order mark',
    bytesOf([0xef, 0xbb, 0xbf], 'a\n', [0x82, 0xa0], '\n'),
    /2 行目は UTF-8 では/,
    2,
  ],
  ['257 lines', bytesOf('a\n'.repeat(257)), /256 行を超えて/, 1],
];

test('a file kelpo-dive refuses is refused, saying what is wrong and where', async () => {
  for (const [label, bytes, reason, nativeStatus] of REFUSED) {
    const opened = await read(bytes);
    assert.match(opened.refusal ?? '', reason, label);
    const encoding = bytes[0] === 0xef ? 'utf-8' : 'cp932';
    assert.equal(kelpoDiveOn(bytes, encoding).status, nativeStatus, label);
  }
  // Bytes that are no character of the code page: kelpo-dive dives them as
  // they are, the page, which holds text, cannot keep them and says so.
  assert.match((await read(sjis('82 CA 0A 81 0A'))).refusal, /2 行目は UTF-8 でも Shift-JIS でもありません/);
  // A file too large to be a list is refused, by its whole size, from its start alone.
  const engine = await freshEngine();
  const start = new Uint8Array(MAX_LIST_FILE_BYTES + 1);
  const large = readListFile(start, { name: '「big.txt」', size: 5_000_000, engine, maxPhrases: engine.maxPhrases });
  assert.match(large.refusal, /「big.txt」 は 5,000,000 バイトあり、.*バイトを超えています/);
});

const LISTS = [
  ['the default kind', ['なんで買ったんだろう？', '欲しいｹﾞｰﾑ無い', 'ﾁｸｼｮｳ']],
  ['empty phrases and spaces', ['', '  ', ' a ']],
  ['CRs of its own', ['a\r', '\rb', 'c\rd']],
  ['characters code page 932 lacks', ['おつかれ🍣', '¥〜']],
  ['nothing', []],
];

test('a saved list is read by kelpo-dive, and opened again, as the same phrases', async () => {
  const engine = await freshEngine();
  for (const [label, phrases] of LISTS) {
    for (const encoding of ['utf-8', 'cp932']) {
      const written = writeListFile(phrases, { encoding, engine });
      assert.ok(written.bytes, `${label} ${encoding}`);
      await assertSameDive(written.bytes, encoding, phrases, `${label} ${encoding}`);
      const lacking = encoding === 'cp932' ? written.lost : [];
      if (lacking.length === 0) assert.deepEqual((await read(written.bytes)).phrases, phrases, `${label} ${encoding}`);
    }
  }
  const sushi = writeListFile(['おつかれ🍣', '🍣🍺', '?'], { encoding: 'cp932', engine });
  assert.deepEqual(sushi.lost, ['🍣', '🍺']);
  // Shift-JIS that is UTF-8 too opens as other text: the save says so.
  assert.equal(sushi.readsAsUtf8, false);
  const kana = writeListFile(['ﾃｽ'], { encoding: 'cp932', engine });
  assert.equal(kana.readsAsUtf8, true);
  assert.notDeepEqual((await read(kana.bytes)).phrases, ['ﾃｽ']);
  for (const [phrase, what] of [
    ['a\nb', /1 番目のつぶやきに改行/],
    ['a\0b', /1 番目のつぶやきに NUL/],
  ]) {
    assert.match(writeListFile([phrase], { encoding: 'utf-8', engine }).refusal, what);
  }
});
