// The module under Node, without a page: long random histories give the
// native engine's bytes, and the module's memory holds up under them.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { deflateRawSync } from 'node:zlib';

import { crc32 } from '../../web/page/crc32.js';
import { Engine, loadEngine } from '../../web/page/engine.js';
import { MAX_LINK_LENGTH, MAX_STARTS, decodeHistory } from '../../web/page/history.js';
import { replay, root, settingNames, settingRules, settingsWith, webDir } from './support.mjs';

// A small generator of its own, so a failure can be run again.
function generator(seed) {
  let state = seed >>> 0;
  return (n) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return Math.floor((state / 2 ** 32) * n);
  };
}

const PIECES = ['あ', 'ｱ', 'x', ' ', '漢字', 'ﾊﾞ', '😀', '〜', '¥', '①', '-', ''];

test('random histories match the native engine start by start', async () => {
  for (const seed of [1, 2, 3]) {
    // A new instance: a reset keeps what earlier runs left on the canvas.
    const engine = await loadEngine(readFileSync(join(webDir, 'kelpo.wasm')));
    const pick = generator(seed);
    const starts = [];
    let phrases = ['なんで'];
    for (let i = 0; i < 60; ++i) {
      if (pick(3) === 0) {
        phrases = Array.from({ length: 1 + pick(pick(8) === 0 ? 300 : 20) }, () =>
          Array.from({ length: pick(pick(10) === 0 ? 40 : 8) }, () => PIECES[pick(PIECES.length)]).join(''),
        );
      }
      // Each setting of the table around its range, a little outside it too.
      const start = { time: pick(2 ** 32), phrases };
      for (const { name, minimum, maximum } of settingRules) {
        start[name] = String(minimum - 2 + pick(maximum - minimum + 5));
      }
      starts.push(start);
      const result = engine.run(start);
      if (result.ok) {
        assert.deepEqual(Buffer.from(result.bytes), replay(starts), `seed ${seed}, start ${i}`);
      }
    }
  }
});

test('long phrases and long lists come and go without the memory running out', async () => {
  const engine = await loadEngine(readFileSync(join(webDir, 'kelpo.wasm')));
  const long = 'あ'.repeat(30000);
  for (let i = 0; i < 300; ++i) {
    const result = engine.run({
      time: i,
      ...settingsWith({ width: '100', height: '30', breakage: '9' }),
      phrases: i % 2 ? [long, 'x'] : Array.from({ length: 256 }, () => 'ﾇﾎﾞ'),
    });
    assert.equal(result.ok, i % 2 === 0);
    assert.equal(engine.toCp932(long).bytes.length, 60000);
  }
  assert.ok(engine.wasm.memory.buffer.byteLength < 16 * 1024 * 1024);
});

// A link as the page makes them: its mark, the deflated JSON, its check.
function link(history) {
  const packed = deflateRawSync(Buffer.from(JSON.stringify(history)));
  const check = Buffer.alloc(4);
  check.writeUInt32LE(crc32(Buffer.concat([Buffer.from('3.'), packed])));
  return '3.' + Buffer.concat([packed, check]).toString('base64url');
}

// The engine refuses a list past its slots before reading it: a crafted
// link of a few kilobytes that repeats a list of a million empty phrases in
// every start hands the module no more than one phrase past the slots a start.
test('a list of any length costs a start at most one phrase past the slots', async () => {
  const { instance } = await WebAssembly.instantiate(readFileSync(join(webDir, 'kelpo.wasm')), {});
  let added = 0;
  const engine = new Engine({
    ...instance.exports,
    kelpo_add_phrase: (...args) => {
      added += 1;
      return instance.exports.kelpo_add_phrase(...args);
    },
  });
  const slots = engine.maxPhrases;
  const tooMany = engine.tooManyPhrasesWarning();
  const texts = Object.values(settingsWith());
  // A list of empty phrases is the densest a link can hold.
  for (const [length, phrase, ok] of [
    [slots, 'x', true],
    [slots + 1, '', false],
    [1_300_000, '', false],
  ]) {
    const fragment = link({
      settings: settingNames,
      starts: [[1, texts, Array(length).fill(phrase)], ...Array(MAX_STARTS - 1).fill([1, texts])],
    });
    assert.ok(fragment.length < MAX_LINK_LENGTH, `${length}: a link the page takes`);
    const starts = await decodeHistory(fragment, engine.settingRules());
    assert.equal(starts.length, MAX_STARTS);
    for (const start of starts) {
      added = 0;
      const result = engine.run(start);
      assert.equal(added, Math.min(length, slots + 1), `${length} phrases`);
      assert.equal(result.ok, ok, `${length} phrases`);
      if (!ok) assert.equal(result.text, tooMany);
    }
  }
});

test('each setting of the table is checked by the run as the table says', async () => {
  const engine = await loadEngine(readFileSync(join(webDir, 'kelpo.wasm')));
  const rules = engine.settingRules();
  const labels = engine.texts();
  for (const rule of rules) assert.ok(labels[`${rule.name}-label`], `a label for ${rule.name}`);
  const initial = Object.fromEntries(rules.map((rule) => [rule.name, String(rule.initial)]));
  const run = (name, value) => engine.run({ time: 1, phrases: ['ﾇﾎﾞ'], ...initial, [name]: String(value) });
  for (const rule of rules) {
    assert.match(rule.warning, /ｺﾞﾙｧ!!$/);
    assert.equal(rules.filter((other) => other.warning === rule.warning).length, 1, rule.name);
    for (const value of [rule.minimum, rule.initial, rule.maximum]) {
      assert.equal(run(rule.name, value).ok, true, `${rule.name} ${value}`);
    }
    for (const value of [rule.minimum - 1, rule.maximum + 1]) {
      assert.deepEqual([run(rule.name, value).ok, run(rule.name, value).text], [false, rule.warning]);
    }
  }
  // A start without a setting runs it at its initial value, as a diver's does.
  for (const rule of rules) {
    const { [rule.name]: left, ...others } = initial;
    assert.equal(left, String(rule.initial));
    engine.reset();
    const without = engine.run({ time: 1, phrases: ['x'], ...others });
    engine.reset();
    assert.deepEqual(without, engine.run({ time: 1, phrases: ['x'], ...initial }), rule.name);
  }
  assert.throws(() => engine.run({ time: 1, phrases: ['x'], ...initial, width: 60 }), /width/);
});

test("the dialog's words and warnings are spelled once, in their header", async () => {
  const engine = await loadEngine(readFileSync(join(webDir, 'kelpo.wasm')));
  const texts = [
    ...Object.values(engine.texts()),
    ...engine.settingRules().map((rule) => rule.warning),
    engine.tooManyPhrasesWarning(),
  ];
  assert.ok(texts.length > 10 && texts.every((text) => text.length > 0));
  const lines = texts.flatMap((text) => text.split('\n'));
  // The sources of the dialog, the page and kelpo-dive; the tests keep their own copies.
  for (const folder of ['app', 'app/res', 'web/page', 'web/module', 'web/tools', 'cli']) {
    for (const name of readdirSync(join(root, folder)).filter((n) => /\.(cpp|h|rc|js|mjs|html)$/.test(n))) {
      const source = readFileSync(join(root, folder, name), 'utf8');
      for (const line of lines) assert.ok(!source.includes(line), `${folder}/${name} spells "${line}"`);
    }
  }
});

test("the module's tables answer an index outside them with nothing, and go on", async () => {
  const engine = await loadEngine(readFileSync(join(webDir, 'kelpo.wasm')));
  const w = engine.wasm;
  const text = () =>
    new TextDecoder().decode(new Uint8Array(w.memory.buffer, w.kelpo_result_data(), w.kelpo_result_size()));
  const tables = [
    [w.kelpo_setting_count(), [w.kelpo_setting_name, w.kelpo_setting_warning]],
    [w.kelpo_text_count(), [w.kelpo_text_name, w.kelpo_text]],
    [w.kelpo_warning_count(), [w.kelpo_warning_about, w.kelpo_warning]],
  ];
  for (const [count, calls] of tables) {
    for (const index of [-1, count, 2 ** 31 - 1, -(2 ** 31)]) {
      for (const call of calls) {
        assert.equal(call(index), 0, `${call.name}(${index})`);
        assert.equal(text(), '', `${call.name}(${index})`);
      }
    }
  }
  // The settings' refusals first, in the table's order, as the run checks them.
  assert.deepEqual(Object.keys(engine.warnings()).slice(0, settingNames.length), settingNames);
});

// The module names what code page 932 lacks of a text, as kelpo-dive does:
// each character once, in the order it first comes; nothing for a typed "?"
// or for the characters the code page takes in a form of its own.
test('the module names the characters a run turns into ?', async () => {
  const { instance } = await WebAssembly.instantiate(readFileSync(join(webDir, 'kelpo.wasm')), {});
  const w = instance.exports;
  const lost = (bytes) => {
    const pointer = w.kelpo_alloc(bytes.length);
    new Uint8Array(w.memory.buffer, pointer, bytes.length).set(bytes);
    const size = w.kelpo_lost_characters(pointer, bytes.length);
    w.kelpo_free(pointer);
    return Buffer.from(new Uint8Array(w.memory.buffer, w.kelpo_result_data(), size)).toString();
  };
  for (const [text, expected] of [
    ['おつかれ🍣', '🍣'],
    ['🍣?🍣é', '🍣é'],
    ['a?b ¥〜−ｶﾞ①', ''],
    ['e\u0301❤️', '\u0301❤\ufe0f'],
    ['', ''],
  ]) {
    assert.equal(lost(Buffer.from(text)), expected, text);
  }
  assert.equal(lost(Buffer.from([0x61, 0xff, 0xe3, 0x81])), '\ufffd', 'what is not UTF-8');
});
