// The npm package as its users meet it: its tarball installed into a fresh
// folder, used from Node, from TypeScript and from pages in Chromium, its
// dives held to the native kelpo-dive's bytes.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';

import { diveTool, installFromTarball, nativeDive, root, tools } from './support.mjs';

let installed;
before(() => {
  installed = installFromTarball();
});
after(() => installed?.remove());

// The names a union type of the installed package's declarations allows.
function declared(type) {
  const types = readFileSync(join(installed.consumer, 'node_modules/kelpo/kelpo.d.ts'), 'utf8');
  const union = types.match(new RegExp(`^export type ${type} =([^;]*);`, 'm'));
  assert.ok(union, `no type ${type} in kelpo.d.ts`);
  return [...union[1].matchAll(/'([^']*)'/g)].map((m) => m[1]);
}

// Starts for one diver, in a row, and the native command line that makes the
// same dives: its --count runs are joined by an empty line.
const sessions = [
  { name: 'the default phrases and settings', starts: [{ time: 1000 }], args: ['--seed', '1000'] },
  {
    name: 'settings as numbers',
    starts: [{ phrases: ['ぬるぽ', 'ab'], width: 30, height: 10, breakage: 9, time: 7 }],
    args: ['--width', '30', '--height', '10', '--breakage', '9', '--seed', '7', '--', 'ぬるぽ', 'ab'],
  },
  {
    name: 'settings as the dialog reads its boxes',
    starts: [{ phrases: ['a'], width: '+45', height: ' 12x', breakage: '0', time: 3 }],
    args: ['--width', '+45', '--height', ' 12x', '--breakage', '0', '--seed', '3', 'a'],
  },
  {
    name: 'the session carries from dive to dive',
    starts: Array(3).fill({ phrases: ['kelpo', 'ヌボ'], width: 30, height: 10, time: 4294967297 }),
    args: ['--count', '3', '--width', '30', '--height', '10', '--seed', '4294967297', 'kelpo', 'ヌボ'],
  },
  { name: 'a negative time', starts: [{ phrases: ['q'], time: -1 }], args: ['--seed', '-1', 'q'] },
  {
    name: 'characters the Windows table lacks, and some with no Shift-JIS form',
    starts: [{ phrases: ['¢£¥¬', '—‖‾−〜', 'café', '\u{1F600}!'], breakage: 0, time: 5 }],
    args: ['--breakage', '0', '--seed', '5', '--', '¢£¥¬', '—‖‾−〜', 'café', '\u{1F600}!'],
  },
];

// A script in the consumer's folder, run by Node there (with nodeOptions
// before it): what it prints.
function runInConsumer(name, source, input, nodeOptions = []) {
  writeFileSync(join(installed.consumer, name), source);
  return execFileSync(process.execPath, [...nodeOptions, name], {
    cwd: installed.consumer,
    input,
    encoding: 'utf8',
    maxBuffer: 1 << 26,
  });
}

// Each session's dives through the API: [{ hex, text }] joined as the
// native joins them.
const diveAll = `
import { createDiver } from 'kelpo';
const sessions = JSON.parse(await new Response(process.stdin).text());
const out = [];
for (const starts of sessions) {
  const diver = await createDiver();
  const dives = starts.map((start) => diver.dive(start));
  if (!dives.every((d) => d.ok)) throw new Error('refused: ' + JSON.stringify(dives));
  out.push({
    hex: dives.map((d) => Buffer.from(d.bytes).toString('hex')).join('0d0a'),
    text: dives.map((d) => d.text).join('\\r\\n'),
  });
}
console.log(JSON.stringify(out));
`;

describe('the API from Node', () => {
  test('dives the native bytes and text for the same starts', () => {
    const got = JSON.parse(runInConsumer('dive-all.mjs', diveAll, JSON.stringify(sessions.map((s) => s.starts))));
    sessions.forEach((session, i) => {
      assert.equal(got[i].hex, nativeDive(session.args).toString('hex'), session.name);
      assert.equal(got[i].text, execFileSync(diveTool, session.args, { encoding: 'utf8' }), session.name);
    });
  });

  test('two divers never share a session', () => {
    const out = runInConsumer(
      'two.mjs',
      `
      import { createDiver } from 'kelpo';
      const start = { phrases: ['one'], width: 30, height: 10, time: 40 };
      const [a, b] = await Promise.all([createDiver(), createDiver()]);
      const hex = (d) => Buffer.from(d.bytes).toString('hex');
      const a1 = hex(a.dive(start)), b1 = hex(b.dive(start)), a2 = hex(a.dive(start));
      console.log(JSON.stringify({ a1, b1, a2, counters: [a.runCounter, b.runCounter] }));`,
    );
    const { a1, b1, a2, counters } = JSON.parse(out);
    const native = nativeDive(['--count', '2', '--width', '30', '--height', '10', '--seed', '40', 'one']).toString(
      'hex',
    );
    assert.equal(b1, a1);
    assert.equal(`${a1}0d0a${a2}`, native);
    assert.deepEqual(counters, [2, 1]);
  });

  test("refuses with kelpo's warning and what it is about, as kelpo-dive does", () => {
    // Each with what of it was wrong, and the words kelpo-dive says that in.
    const refusals = [
      {
        start: { width: 29 },
        about: 'width',
        detail: { text: '29', value: 29, minimum: 30, maximum: 100 },
        says: "--width is '29'; allowed 30 to 100",
        args: ['--width', '29'],
      },
      {
        start: { width: ' +7abc' },
        about: 'width',
        detail: { text: ' +7abc', value: 7, minimum: 30, maximum: 100 },
        says: 'which reads as 7; allowed 30 to 100',
        args: ['--width', ' +7abc'],
      },
      {
        start: { height: '31' },
        about: 'height',
        detail: { text: '31', value: 31, minimum: 10, maximum: 30 },
        says: "--height is '31'; allowed 10 to 30",
        args: ['--height', '31'],
      },
      {
        start: { breakage: -1 },
        about: 'breakage',
        detail: { text: '-1', value: -1, minimum: 0, maximum: 9 },
        says: "--breakage is '-1'; allowed 0 to 9",
        args: ['--breakage', '-1'],
      },
      { start: { phrases: [] }, about: 'noPhrases', detail: {}, says: 'no phrases', args: ['--phrases', '/dev/null'] },
      {
        start: { phrases: Array(257).fill('p') },
        about: 'tooManyPhrases',
        detail: { count: 257, limit: 256 },
        says: '257 phrases; at most 256',
        args: Array(257).fill('p'),
      },
      {
        start: { width: 30, phrases: ['ok', 'ダイブ開始ダイブ開始ダイブ開始ダ'] },
        about: 'phraseTooLong',
        detail: { index: 1, bytes: 32, width: 30 },
        says: 'phrase argument 2 is 32 Shift-JIS bytes, wider than --width 30',
        args: ['--width', '30', 'ok', 'ダイブ開始ダイブ開始ダイブ開始ダ'],
      },
    ];
    const out = runInConsumer(
      'refuse.mjs',
      `
      import { createDiver } from 'kelpo';
      const diver = await createDiver();
      const starts = JSON.parse(await new Response(process.stdin).text());
      console.log(JSON.stringify(starts.map((start) => diver.dive({ time: 1, ...start }))));`,
      JSON.stringify(refusals.map((r) => r.start)),
    );
    JSON.parse(out).forEach((refusal, i) => {
      const native = spawnSync(diveTool, refusals[i].args, { encoding: 'utf8' });
      assert.equal(native.status, 1);
      const label = JSON.stringify(refusals[i].start).slice(0, 60);
      const { ok, warning, about, ...detail } = refusal;
      assert.equal(about, refusals[i].about, label);
      assert.deepEqual(detail, refusals[i].detail, label);
      assert.ok(native.stderr.startsWith(`kelpo-dive: ${warning} (`), `${warning} / ${native.stderr}`);
      assert.ok(native.stderr.includes(refusals[i].says), `${label}: ${native.stderr}`);
      assert.equal(ok, false);
    });
    // One case for every warning the types allow, which are the engine's:
    // a new warning the API cannot name fails here.
    assert.deepEqual(
      [...new Set(refusals.map((r) => r.about))],
      declared('RefusalReason'),
      'a case here for every warning of the engine, in its order',
    );
  });

  test('both read-mes name every reason a refusal can give', () => {
    const readmes = {
      'README.md': readFileSync(join(root, 'README.md'), 'utf8'),
      'the package': readFileSync(join(installed.consumer, 'node_modules/kelpo/README.md'), 'utf8'),
    };
    for (const [which, text] of Object.entries(readmes)) {
      for (const reason of declared('RefusalReason')) assert.ok(text.includes(`\`${reason}\``), `${which}: ${reason}`);
    }
  });

  test("the types name every setting and warning of the engine's tables, and no other", () => {
    const tables = JSON.parse(
      runInConsumer(
        'tables.mjs',
        `
      import { readFileSync } from 'node:fs';
      import { loadEngine } from './node_modules/kelpo/kelpo.js';
      const engine = await loadEngine(readFileSync('./node_modules/kelpo/kelpo.wasm'));
      console.log(JSON.stringify({
        settings: engine.settingRules().map((rule) => rule.name),
        warnings: Object.keys(engine.warnings()),
      }));`,
      ),
    );
    assert.deepEqual(declared('SettingName'), tables.settings);
    assert.deepEqual(declared('RefusalReason'), tables.warnings);
    const types = readFileSync(join(installed.consumer, 'node_modules/kelpo/kelpo.d.ts'), 'utf8');
    const start = types.match(/interface DiveStart \{([^}]*)\}/)[1];
    const fields = [...start.matchAll(/^ {2}'?([\w-]+)'?\?:/gm)].map((m) => m[1]);
    assert.deepEqual(fields, ['phrases', ...tables.settings, 'time']);
  });

  test('takes its module as bytes, a compiled module, a file: address or a path', () => {
    const out = runInConsumer(
      'sources.mjs',
      `
      import { readFileSync } from 'node:fs';
      import { createDiver } from 'kelpo';
      const url = new URL('./node_modules/kelpo/kelpo.wasm', import.meta.url);
      const bytes = readFileSync(url);
      const sources = [undefined, bytes, await WebAssembly.compile(bytes), url, url.href, url.pathname];
      const dives = [];
      for (const module of sources) {
        const diver = await createDiver(module === undefined ? undefined : { module });
        dives.push(Buffer.from(diver.dive({ phrases: ['src'], time: 9 }).bytes).toString('hex'));
      }
      console.log(JSON.stringify(dives));`,
    );
    const native = nativeDive(['--seed', '9', 'src']).toString('hex');
    assert.deepEqual(JSON.parse(out), Array(6).fill(native));
  });

  // Each careless start throws the package's own TypeError naming what is
  // wrong, before the engine sees it: nothing is counted, and the next start
  // dives as the first would have. No start at all, or an empty one, is the
  // defaults.
  test('a start that is not made of texts and numbers is a TypeError that says what is wrong', () => {
    const tries = [
      ['null', /^kelpo: dive\(\) takes a start, an object of phrases, width, height, breakage, time .*, not null$/],
      ["'abc'", /, not a string$/],
      ['5', /, not a number$/],
      ["['a']", /, not an array$/],
      ['() => {}', /, not a function$/],
      ["{ phrase: ['a'] }", /^kelpo: a start has no "phrase": it takes phrases, width, height, breakage, time$/],
      ["{ phrases: 'one' }", /^kelpo: phrases must be an array of strings, not a string$/],
      ['{ phrases: [1] }', /, and phrases\[0\] is a number$/],
      ["{ phrases: [, 'a'] }", /, and phrases\[0\] is a hole in it$/],
      ["{ phrases: Object.assign(new Array(1e6), { 0: 'a' }) }", /, and phrases\[1\] is a hole in it$/],
      ['{ phrases: new Array(2 ** 32 - 1) }', /, and phrases\[0\] is a hole in it$/],
      ["{ phrases: ['a', undefined] }", /, and phrases\[1\] is undefined$/],
      ["{ phrases: [...Array(300).fill('p'), null] }", /, and phrases\[300\] is null$/],
      ['{ width: true }', /^kelpo: width must be a string or a number, not a boolean$/],
      ['{ height: null }', /^kelpo: height must be a string or a number, not null$/],
      ['{ breakage: 3n }', /, not a bigint$/],
      ['{ width: {} }', /, not an object$/],
      ["{ time: '1000' }", /^kelpo: time must be a finite number of seconds, not a string$/],
      ['{ time: NaN }', /, not NaN$/],
      ['{ time: -Infinity }', /, not -Infinity$/],
    ];
    const out = runInConsumer(
      'misuse.mjs',
      `
      import { createDiver } from 'kelpo';
      const diver = await createDiver();
      const hex = (d) => Buffer.from(d.bytes).toString('hex');
      const tries = [${tries.map(([source]) => `() => diver.dive(${source})`).join(', ')}];
      const errors = tries.map((t) => {
        try {
          t();
          return 'no error';
        } catch (e) {
          return { name: e.constructor.name, message: e.message, counter: diver.runCounter };
        }
      });
      const first = hex(diver.dive({ phrases: ['a'], time: 9 }));
      const defaults = [diver.dive(), diver.dive({}), diver.dive(undefined), diver.dive({ phrases: undefined, width: undefined })];
      console.log(JSON.stringify({ errors, first, defaults: defaults.map((d) => d.ok), counter: diver.runCounter }));`,
    );
    const { errors, first, defaults, counter } = JSON.parse(out);
    errors.forEach((error, i) => {
      assert.equal(error.name, 'TypeError', tries[i][0]);
      assert.match(error.message, tries[i][1], tries[i][0]);
      assert.equal(error.counter, 0, tries[i][0]);
    });
    assert.equal(first, nativeDive(['--seed', '9', 'a']).toString('hex'));
    assert.deepEqual(defaults, [true, true, true, true]);
    assert.equal(counter, 5);
  });

  // Under a memory of 100 pages (6.25 MiB), texts of a few megabytes do not
  // fit: each such start throws before the engine sees it, and the diver goes
  // on as if it had never been made, byte for byte a fresh diver's session
  // without it. A text that fits after many refused ones still fits: a
  // refused start takes nothing from the memory.
  test('a start the memory cannot hold is a RangeError, and the session goes on without it', () => {
    const script = `
      import { createDiver } from 'kelpo';
      const diver = await createDiver();
      const steps = JSON.parse(await new Response(process.stdin).text());
      const spaces = (n) => ' '.repeat(n);
      const out = steps.map(({ pad = 0, phrasePad, convert, ...start }) => {
        try {
          if (convert) return { hex: Buffer.from(diver.toShiftJis('ヌ'.repeat(convert))).toString('hex').slice(0, 8) };
          if (pad) start.width = spaces(pad) + start.width;
          if (phrasePad) start.phrases = ['a\0' + spaces(phrasePad), ...start.phrases];
          const d = diver.dive(start);
          return d.ok ? { hex: Buffer.from(d.bytes).toString('hex'), counter: diver.runCounter } : { warning: d.about };
        } catch (e) {
          return { error: e.constructor.name, message: e.message, counter: diver.runCounter };
        }
      });
      console.log(JSON.stringify(out));`;
    const a = { phrases: ['kelpo', 'ヌボ'], width: '40', height: 12, time: 7 };
    const huge = [{ pad: 3e6 }, { pad: 4e7 }, { phrasePad: 3e6 }, { convert: 2e6 }];
    const steps = [
      { ...a },
      { ...a, pad: 1e6 }, // fits
      ...huge.map((h) => ({ ...a, ...h })),
      { ...a, height: 40 }, // a warning, as ever
      ...Array(20).fill({ ...a, pad: 3e6 }),
      { ...a, pad: 1e6 },
      { ...a, convert: 1 },
      { ...a, time: 8 },
    ];
    const limited = JSON.parse(
      runInConsumer('memory.mjs', script, JSON.stringify(steps), ['--wasm-max-mem-pages=100']),
    );
    const refused = limited.map((r) => r.error !== undefined);
    assert.deepEqual(
      refused,
      steps.map((s) => s.pad >= 3e6 || s.phrasePad >= 3e6 || s.convert >= 2e6),
      JSON.stringify(limited.map((r) => r.error ?? 'ok')),
    );
    let counter = 0;
    for (const r of limited) {
      if (!r.error) {
        counter = r.counter ?? counter;
        continue;
      }
      assert.equal(r.error, 'RangeError');
      assert.match(
        r.message,
        /^kelpo: out of memory: .* \(\d[\d,]+ bytes of UTF-8\) does not fit .*; make it shorter$/,
      );
      assert.equal(r.counter, counter, 'a refused start is not counted');
    }
    const fresh = JSON.parse(runInConsumer('memory.mjs', script, JSON.stringify(steps.filter((_, i) => !refused[i]))));
    assert.deepEqual(
      limited.filter((_, i) => !refused[i]),
      fresh,
    );
  });

  test('the settings table is the one kelpo-dive documents', () => {
    const settings = JSON.parse(
      runInConsumer(
        'settings.mjs',
        `
      import { createDiver } from 'kelpo';
      console.log(JSON.stringify((await createDiver()).settings));`,
      ),
    );
    const help = execFileSync(diveTool, ['--help'], { encoding: 'utf8' });
    assert.deepEqual(
      settings.map((s) => s.name),
      declared('SettingName'),
    );
    for (const { name, label, minimum, maximum, initial } of settings) {
      assert.match(help, new RegExp(`--${name} TEXT .*, ${minimum}-${maximum} \\(default ${initial}\\)`));
      assert.ok(label.includes(`${minimum}-${maximum}`), label);
    }
  });

  test('Shift-JIS both ways, as the engine converts', () => {
    const out = runInConsumer(
      'sjis.mjs',
      `
      import { createDiver } from 'kelpo';
      const diver = await createDiver();
      const texts = ['¢£¥¬', '—‖‾−〜', 'café', '∵ⅰ①纊', '\\u{E000}', 'ヌボ\\r\\n'];
      console.log(JSON.stringify({
        bytes: texts.map((t) => Buffer.from(diver.toShiftJis(t)).toString('hex')),
        back: diver.fromShiftJis(Uint8Array.from([0x83, 0x6b, 0x83, 0x7b, 0x5c, 0x7e, 0xb1])),
      }));`,
    );
    const { bytes, back } = JSON.parse(out);
    assert.deepEqual(bytes, [
      '819181925c81ca',
      '815c81617e817c8160',
      '6361663f',
      '81e6fa408740fa5c',
      'f040',
      '836b837b0d0a',
    ]);
    assert.equal(back, 'ヌボ\\~ｱ');
  });
});

describe('the package to tools and TypeScript', () => {
  test('is an ES module with no dependencies, its declarations in its exports', () => {
    const manifest = JSON.parse(readFileSync(join(installed.consumer, 'node_modules/kelpo/package.json'), 'utf8'));
    const native = execFileSync(diveTool, ['--version'], { encoding: 'utf8' }).trim();
    // npm's version: the program's four numbers with the fourth folded into the third.
    const [major, minor, patch, tweak = 0] = native.replace('kelpo-dive ', '').split('.').map(Number);
    assert.equal(manifest.version, `${major}.${minor}.${patch * 1000 + tweak}`);
    assert.equal(manifest.type, 'module');
    assert.equal(manifest.license, 'MIT');
    for (const field of ['dependencies', 'peerDependencies', 'optionalDependencies', 'scripts']) {
      assert.equal(manifest[field], undefined, field);
    }
    assert.equal(manifest.exports['.'].types, './kelpo.d.ts');
    assert.ok(readFileSync(join(installed.consumer, 'node_modules/kelpo/LICENSE'), 'utf8').startsWith('MIT License'));
  });

  test('publint and arethetypeswrong report nothing', () => {
    const lint = spawnSync(join(tools, 'publint'), ['run', '--pack', 'false', '--strict', installed.tarball], {
      encoding: 'utf8',
    });
    assert.equal(lint.status, 0, lint.stdout + lint.stderr);
    assert.match(lint.stdout, /All good!/);
    // An ES module only package: the CommonJS resolutions are not its own;
    // kelpo.wasm is an asset, not a module with types.
    const types = spawnSync(
      join(tools, 'attw'),
      [installed.tarball, '--profile', 'esm-only', '--exclude-entrypoints', './kelpo.wasm', '--format', 'ascii'],
      { encoding: 'utf8' },
    );
    assert.equal(types.status, 0, types.stdout + types.stderr);
    const counted = types.stdout.split('\n').filter((line) => !line.includes('(ignored'));
    assert.deepEqual(
      counted.filter((line) => /❌|💀|⚠️|🐛|🥴|❗️/u.test(line)),
      [],
    );
  });

  test('a dive names what each phrase lost to "?", as kelpo-dive does', () => {
    const phrases = ['おつかれ🍣', 'ok ¥〜?', '🍣🍺🍣', 'e\u0301'];
    const out = runInConsumer(
      'lost.mjs',
      `
      import { createDiver } from 'kelpo';
      const diver = await createDiver();
      const dive = diver.dive({ phrases: ${JSON.stringify(phrases)}, time: 5 });
      console.log(JSON.stringify({ lost: dive.lost, bytes: Buffer.from(dive.bytes).toString('hex') }));`,
    );
    const { lost, bytes } = JSON.parse(out);
    assert.deepEqual(lost, [
      { index: 0, characters: ['🍣'] },
      { index: 2, characters: ['🍣', '🍺'] },
      { index: 3, characters: ['\u0301'] },
    ]);
    const native = spawnSync(diveTool, ['--seed', '5', '--encoding', 'cp932', ...phrases]);
    assert.equal(native.stdout.toString('hex'), bytes, 'the dive is unchanged');
    const code = (c) => 'U+' + c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0');
    const lines = native.stderr.toString().split('\n').filter(Boolean);
    assert.equal(lines.length, lost.length);
    lost.forEach(({ index, characters }, i) => {
      assert.ok(lines[i].startsWith(`kelpo-dive: phrase argument ${index + 1} has characters`), lines[i]);
      assert.deepEqual(lines[i].match(/U\+[0-9A-F]+/g), characters.map(code), lines[i]);
    });
  });

  // A consumer in TypeScript: right use type-checks, wrong use does not.
  const tsc = (files, options) => {
    const dir = installed.consumer;
    writeFileSync(
      join(dir, 'tsconfig.json'),
      JSON.stringify({
        compilerOptions: {
          strict: true,
          noEmit: true,
          skipLibCheck: false,
          target: 'es2022',
          ...options,
          typeRoots: [join(tools, '../@types')],
        },
        files,
      }),
    );
    return spawnSync(join(tools, 'tsc'), ['-p', join(dir, 'tsconfig.json')], { cwd: dir, encoding: 'utf8' });
  };
  const goodUse = `
    import {
      createDiver,
      type Dive,
      type LostCharacters,
      type Refusal,
      type RefusalReason,
      type Setting,
    } from 'kelpo';
    const diver = await createDiver();
    const result: Dive | Refusal = diver.dive({ phrases: ['a'], width: 40, height: '20', time: 1 });
    const bytes: Uint8Array | string = result.ok ? result.bytes : result.warning;
    const about: RefusalReason | undefined = result.ok ? undefined : result.about;
    const reason: RefusalReason = 'tooManyPhrases';
    // What was wrong, by what the refusal is about; what a dive lost.
    if (!result.ok && result.about === 'phraseTooLong') console.log(result.index + result.bytes - result.width);
    if (!result.ok && result.about === 'tooManyPhrases') console.log(result.count - result.limit);
    if (!result.ok && result.about === 'width') console.log(result.text, result.value, result.minimum, result.maximum);
    const lost: readonly LostCharacters[] = result.ok ? result.lost : [];
    const settings: readonly Setting[] = diver.settings;
    const text: string = diver.fromShiftJis(diver.toShiftJis('ヌボ'));
    await createDiver({ module: new Uint8Array(8) });
    export { bytes, about, reason, settings, text, lost };
  `;
  const badUse = `
    import { createDiver } from 'kelpo';
    const diver = await createDiver();
    diver.dive({ width: true });
    diver.dive().text;
    await createDiver({ module: 8 });
    export const reason: import('kelpo').RefusalReason = 'unknown';
    const refused = diver.dive();
    if (!refused.ok && refused.about === 'noPhrases') console.log(refused.index);
  `;

  test('a Node consumer type-checks with tsc --noEmit, and misuse does not', () => {
    writeFileSync(join(installed.consumer, 'use.mts'), goodUse);
    writeFileSync(join(installed.consumer, 'misuse.mts'), badUse);
    const node = { module: 'nodenext', moduleResolution: 'nodenext', lib: ['es2022'], types: ['node'] };
    const good = tsc(['use.mts'], node);
    assert.equal(good.status, 0, good.stdout);
    const bad = tsc(['misuse.mts'], node);
    assert.notEqual(bad.status, 0);
    assert.match(bad.stdout, /misuse\.mts\(4,.*TS2322/);
    assert.match(bad.stdout, /misuse\.mts\(5,.*TS2339/);
    assert.match(bad.stdout, /misuse\.mts\(6,.*TS2322/);
    assert.match(bad.stdout, /misuse\.mts\(7,.*TS2322/);
    assert.match(bad.stdout, /misuse\.mts\(9,.*TS2339/);
  });

  test('a bundled browser consumer type-checks', () => {
    writeFileSync(join(installed.consumer, 'use-browser.ts'), goodUse);
    const result = tsc(['use-browser.ts'], {
      module: 'esnext',
      moduleResolution: 'bundler',
      lib: ['es2022', 'dom'],
      types: [],
    });
    assert.equal(result.status, 0, result.stdout);
  });
});

// A static server for the consumer's folder on a port the system picks.
async function serveFolder(folder) {
  const types = {
    '.html': 'text/html',
    '.js': 'text/javascript',
    '.mjs': 'text/javascript',
    '.wasm': 'application/wasm',
  };
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    try {
      const body = readFileSync(join(folder, path));
      response.writeHead(200, { 'content-type': types[extname(path)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((done) => server.close(done)) };
}

function chromiumPath() {
  if (process.env.KELPO_CHROMIUM) return process.env.KELPO_CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

describe('the API in Chromium', () => {
  let browser;
  let server;
  before(async () => {
    browser = await chromium.launch({ executablePath: chromiumPath(), args: ['--disable-gpu', '--no-first-run'] });
    server = await serveFolder(installed.consumer);
  });
  after(async () => {
    await server?.close();
    await browser?.close();
  });

  const noIcon = '<link rel="icon" href="data:,">';
  // The page's script puts the hex of its dives into window.result.
  const pageScript = (importWasm) => `
    import { createDiver } from 'kelpo';
    ${importWasm ? "import wasmUrl from 'kelpo/kelpo.wasm';" : ''}
    const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
    const diver = await createDiver(${importWasm ? '{ module: new URL(wasmUrl, import.meta.url) }' : ''});
    const start = { phrases: ['ぬるぽ', 'ab'], width: 30, height: 10, breakage: 9, time: 7 };
    window.result = [diver.dive(start), diver.dive(start)].map((d) => hex(d.bytes)).join('0d0a');
  `;
  const expected = () =>
    nativeDive([
      '--count',
      '2',
      '--width',
      '30',
      '--height',
      '10',
      '--breakage',
      '9',
      '--seed',
      '7',
      '--',
      'ぬるぽ',
      'ab',
    ]).toString('hex');

  async function resultOf(path) {
    const page = await browser.newPage();
    const errors = [];
    // The script's result, or the first error: a module that never loads
    // sets no result.
    const failed = new Promise((stop) => {
      const failure = (text) => {
        errors.push(text);
        stop();
      };
      page.on('pageerror', (error) => failure(error.message));
      page.on('console', (message) => message.type() === 'error' && failure(message.text()));
    });
    await page.goto(`${server.url}/${path}`);
    await Promise.race([page.waitForFunction(() => window.result !== undefined, null, { timeout: 0 }), failed]);
    const result = errors.length ? undefined : await page.evaluate(() => window.result);
    await page.close();
    assert.deepEqual(errors, []);
    return result;
  }

  test('bundled with esbuild, the module file imported as a file', async () => {
    writeFileSync(join(installed.consumer, 'bundled.mjs'), pageScript(true));
    execFileSync(
      join(tools, 'esbuild'),
      [
        'bundled.mjs',
        '--bundle',
        '--format=esm',
        '--platform=browser',
        '--outdir=bundle',
        '--loader:.wasm=file',
        '--log-level=warning',
      ],
      { cwd: installed.consumer },
    );
    writeFileSync(
      join(installed.consumer, 'bundle/index.html'),
      `<!doctype html>${noIcon}<script type="module" src="bundled.js"></script>`,
    );
    assert.equal(await resultOf('bundle/index.html'), expected());
  });

  test('as a plain module through an import map, kelpo.wasm found beside it', async () => {
    writeFileSync(join(installed.consumer, 'plain.mjs'), pageScript(false));
    writeFileSync(
      join(installed.consumer, 'plain.html'),
      `<!doctype html>${noIcon}
      <script type="importmap">{ "imports": { "kelpo": "./node_modules/kelpo/kelpo.js" } }</script>
      <script type="module" src="plain.mjs"></script>`,
    );
    assert.equal(await resultOf('plain.html'), expected());
  });
});
