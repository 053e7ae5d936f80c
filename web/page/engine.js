// The dive engine, compiled to WebAssembly, behind a small JavaScript face:
// the page's Engine, and the diver that the npm package offers on top of it.
// The module imports nothing; each start is given the time part of its seed.

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Seconds since 1970-01-01 UTC, modulo 2^32: the time part of a start's
// seed, read from the clock as the native front ends read theirs.
export function calendarTime() {
  return Math.floor(Date.now() / 1000) >>> 0;
}

// source: the module's address, its response (compiled as it streams in),
// or its bytes.
export async function loadEngine(source) {
  const { instance } =
    source instanceof URL || typeof source === 'string'
      ? await WebAssembly.instantiateStreaming(fetch(source), {})
      : typeof Response !== 'undefined' && source instanceof Response
        ? await WebAssembly.instantiateStreaming(source, {})
        : await WebAssembly.instantiate(source, {});
  return new Engine(instance.exports);
}

// A start or a text the module's memory cannot hold: it was refused before
// the engine saw any of it, and the engine is as it was.
function outOfMemory(what, bytes) {
  return new RangeError(
    `kelpo: out of memory: ${what} (${bytes.toLocaleString('en')} bytes of UTF-8) does not fit in the engine's memory; make it shorter`,
  );
}

const utf8 = (text) => (typeof text === 'string' ? encoder.encode(text) : text);

export class Engine {
  #rules;
  #abouts; // each warning's about, by its text

  constructor(exports) {
    this.wasm = exports;
    exports._initialize();
    exports.kelpo_reset();
    this.#rules = this.settingRules();
  }

  // Copies a string's UTF-8 (or bytes as they are) into the module; the
  // caller frees it. Null when the module has no room for it.
  #put(bytes) {
    // The module's addresses and sizes are unsigned: past 2 GiB a plain read
    // of them would be negative.
    const pointer = bytes.length < 2 ** 31 ? this.wasm.kelpo_alloc(bytes.length) >>> 0 : 0;
    if (pointer === 0) return null;
    new Uint8Array(this.wasm.memory.buffer, pointer, bytes.length).set(bytes);
    return { pointer, size: bytes.length };
  }

  // what: the texts, named for the error when they do not fit.
  #withTexts(texts, use, what = 'the text') {
    const placed = [];
    try {
      for (const text of texts) {
        const bytes = utf8(text);
        const block = this.#put(bytes);
        if (!block) throw outOfMemory(what, bytes.length);
        placed.push(block);
      }
      return use(placed);
    } finally {
      for (const { pointer } of placed) this.wasm.kelpo_free(pointer);
    }
  }

  #text() {
    const w = this.wasm;
    return decoder.decode(new Uint8Array(w.memory.buffer, w.kelpo_result_data() >>> 0, w.kelpo_result_size() >>> 0));
  }

  // A call that answers with text fills the result buffer: read it at once.
  #read(call) {
    call();
    return this.#text();
  }

  #cp932() {
    const w = this.wasm;
    return new Uint8Array(
      w.memory.buffer,
      w.kelpo_result_cp932_data() >>> 0,
      w.kelpo_result_cp932_size() >>> 0,
    ).slice();
  }

  // The engine's settings table, in the order the run checks them:
  // [{name, minimum, maximum, initial, warning}]. A start names each
  // setting's text by the rule's name.
  settingRules() {
    const w = this.wasm;
    return Array.from({ length: w.kelpo_setting_count() }, (_, i) => ({
      name: this.#read(() => w.kelpo_setting_name(i)),
      minimum: w.kelpo_setting_minimum(i),
      maximum: w.kelpo_setting_maximum(i),
      initial: w.kelpo_setting_initial(i),
      warning: this.#read(() => w.kelpo_setting_warning(i)),
    }));
  }

  // The dialog's words that the page shows: {name: text}.
  texts() {
    const w = this.wasm;
    return Object.fromEntries(
      Array.from({ length: w.kelpo_text_count() }, (_, i) => [
        this.#read(() => w.kelpo_text_name(i)),
        this.#read(() => w.kelpo_text(i)),
      ]),
    );
  }

  defaultPhrases() {
    const phrases = [];
    for (let i = 0; i < this.wasm.kelpo_default_phrase_count(); ++i) {
      this.wasm.kelpo_default_phrase(i);
      phrases.push(this.#text());
    }
    return phrases;
  }

  get maxPhrases() {
    return this.wasm.kelpo_max_phrases();
  }
  get phraseWarningCount() {
    return this.wasm.kelpo_phrase_warning_count();
  }

  tooManyPhrasesWarning() {
    return this.warnings().tooManyPhrases;
  }

  // The code page 932 bytes of a text, and how they read back.
  toCp932(text) {
    return this.#withTexts([text], ([t]) => {
      if (this.wasm.kelpo_to_cp932(t.pointer, t.size) < 0) throw outOfMemory('the text', t.size);
      return { bytes: this.#cp932(), text: this.#text() };
    });
  }

  // The characters of a text that code page 932 lacks, each once in the
  // order they first come: what a run turns into "?".
  lostCharacters(text) {
    return this.#withTexts([text], ([t]) => {
      if (this.wasm.kelpo_lost_characters(t.pointer, t.size) < 0) throw outOfMemory('the text', t.size);
      return this.#text();
    });
  }

  // A phrase's length as a run measures it: its code page 932 bytes, up to
  // a NUL.
  phraseBytes(phrase) {
    const { bytes } = this.toCp932(phrase);
    const end = bytes.indexOf(0);
    return end < 0 ? bytes.length : end;
  }

  // A setting's text as a run reads it.
  settingValue(text) {
    return this.#withTexts([text], ([t]) => this.wasm.kelpo_parse_setting(t.pointer, t.size));
  }

  // What a refused start's warning is about, and what of it was wrong, as
  // kelpo-dive says it: {about} and, for a setting, {text, value, minimum,
  // maximum}; for a phrase too long, {index, bytes, width}; for too many,
  // {count, limit}. `start` is the run's, every setting's text given.
  refusal(start, warning) {
    this.#abouts ??= new Map(Object.entries(this.warnings()).map(([about, text]) => [text, about]));
    const about = this.#abouts.get(warning) ?? 'unknown';
    const rule = this.#rules.find((r) => r.name === about);
    if (rule) {
      const text = start[rule.name];
      return { about, text, value: this.settingValue(text), minimum: rule.minimum, maximum: rule.maximum };
    }
    if (about === 'tooManyPhrases') return { about, count: start.phrases.length, limit: this.maxPhrases };
    if (about === 'phraseTooLong') {
      const width = this.settingValue(start.width);
      for (let index = 0; index < start.phrases.length; ++index) {
        const bytes = this.phraseBytes(start.phrases[index]);
        if (bytes > width) return { about, index, bytes, width };
      }
    }
    return { about };
  }

  // The text that code page 932 bytes stand for.
  fromCp932(bytes) {
    return this.#withTexts([bytes], ([b]) => {
      if (this.wasm.kelpo_from_cp932(b.pointer, b.size) < 0) throw outOfMemory('the text', b.size);
      return this.#text();
    });
  }

  // The run's refusals, in the order it checks, under what each is about (a
  // setting's name, or what about the phrases): {about: warning}.
  warnings() {
    const w = this.wasm;
    return Object.fromEntries(
      Array.from({ length: w.kelpo_warning_count() }, (_, i) => [
        this.#read(() => w.kelpo_warning_about(i)),
        this.#read(() => w.kelpo_warning(i)),
      ]),
    );
  }

  // A fresh engine: run counter 0, settings at their initial values.
  reset() {
    this.wasm.kelpo_reset();
  }

  get runCounter() {
    return this.wasm.kelpo_run_counter();
  }

  // One start, {time, phrases} and each setting's text under its rule's
  // name (its initial value when absent): {ok, text, bytes}. With ok the
  // text is the dive (bytes its code page 932 form), without it the warning
  // to show. A start the module's memory cannot hold throws a RangeError
  // before the engine sees it: the run counter and the canvas stay as they
  // were, as if it was never made.
  run(start) {
    const w = this.wasm;
    // A setting the start lacks runs at its initial value, as a diver's does.
    const texts = this.#rules.map((rule) => {
      const text = start[rule.name] ?? String(rule.initial);
      if (typeof text !== 'string') throw new TypeError(`a start's ${rule.name} is not a text`);
      return encoder.encode(text);
    });
    // The engine refuses a list longer than its slots before reading any of
    // it: one phrase past them gives the same refusal, however long the list.
    const given = Math.min(start.phrases.length, w.kelpo_max_phrases() + 1);
    const phrases = Array.from({ length: given }, (_, i) => encoder.encode(start.phrases[i]));
    const all = [...phrases, ...texts];
    // The module makes room for them all before any is handed over.
    for (const bytes of all) w.kelpo_need_text(Math.min(bytes.length, 2 ** 32 - 1));
    const size = all.reduce((sum, bytes) => sum + bytes.length, 0);
    if (w.kelpo_reserve_start() !== 1) throw outOfMemory("the start's texts", size);
    try {
      w.kelpo_clear_phrases();
      const hand = (bytes, call) =>
        this.#withTexts(
          [bytes],
          ([t]) => {
            if (call(t) !== 1) throw outOfMemory("the start's texts", size);
          },
          "the start's texts",
        );
      for (const bytes of phrases) hand(bytes, (p) => w.kelpo_add_phrase(p.pointer, p.size));
      texts.forEach((bytes, i) => hand(bytes, (t) => w.kelpo_set_setting(i, t.pointer, t.size)));
      const answer = w.kelpo_run(start.time >>> 0);
      if (answer < 0) throw outOfMemory("the start's texts", size);
      return { ok: answer === 1, text: this.#text(), bytes: this.#cp932() };
    } catch (error) {
      // What a refused start handed over goes: the next one sets it all again.
      w.kelpo_clear_phrases();
      this.#rules.forEach((_, i) => w.kelpo_set_setting(i, 0, 0));
      throw error;
    }
  }
}

// Compiled once for every diver made from the module beside this file.
let besideModule;

async function compile(source) {
  if (source instanceof WebAssembly.Module) return source;
  if (source instanceof URL || typeof source === 'string') {
    const response = await fetch(source);
    if (!response.ok) throw new Error(`kelpo: cannot load ${source}: ${response.status} ${response.statusText}`);
    source = await response.arrayBuffer();
  }
  return WebAssembly.compile(source);
}

// A new diver over its own instance of the module. module: the module
// itself, its bytes or its address; kelpo.wasm beside this file when absent.
export async function createDiver(options = {}) {
  let module;
  if (options.module !== undefined) {
    module = await compile(options.module);
  } else {
    besideModule ??= compile(new URL('./kelpo.wasm', import.meta.url));
    module = await besideModule;
  }
  const { exports } = await WebAssembly.instantiate(module, {});
  return new Diver(new Engine(exports));
}

// What a value is, in a TypeError's words.
function kind(value) {
  if (value == null || (typeof value === 'number' && !Number.isFinite(value))) return String(value);
  if (Array.isArray(value)) return 'an array';
  return `a${/^[aeiou]/.test(typeof value) ? 'n' : ''} ${typeof value}`;
}

// A setting's text as the dialog's box holds it; a number is written out.
function settingText(value, name) {
  if (typeof value === 'string') return value;
  if (typeof value === 'number') return String(value);
  throw new TypeError(`kelpo: ${name} must be a string or a number, not ${kind(value)}`);
}

// Every item is looked at, holes too: the engine reads only the first ones,
// and a list it cannot take is the caller's mistake, not a refusal.
function checkedPhrases(phrases) {
  if (!Array.isArray(phrases)) throw new TypeError(`kelpo: phrases must be an array of strings, not ${kind(phrases)}`);
  for (let i = 0; i < phrases.length; ++i) {
    if (!(i in phrases)) {
      throw new TypeError(`kelpo: phrases must be an array of strings, and phrases[${i}] is a hole in it`);
    }
    if (typeof phrases[i] !== 'string') {
      throw new TypeError(`kelpo: phrases must be an array of strings, and phrases[${i}] is ${kind(phrases[i])}`);
    }
  }
  return phrases;
}

// One dialog session: its run counter and canvas carry from one dive to the
// next, as pressing the start button again does.
export class Diver {
  #engine;
  #startKeys;

  constructor(engine) {
    this.#engine = engine;
    const texts = engine.texts();
    this.settings = Object.freeze(
      engine
        .settingRules()
        .map(({ name, minimum, maximum, initial }) =>
          Object.freeze({ name, label: texts[`${name}-label`], minimum, maximum, initial }),
        ),
    );
    this.maxPhrases = engine.maxPhrases;
    this.defaultPhrases = Object.freeze(engine.defaultPhrases());
    this.#startKeys = ['phrases', ...this.settings.map((s) => s.name), 'time'];
    Object.freeze(this);
  }

  // Starts made so far, refused ones included, as the engine counts them.
  get runCounter() {
    return this.#engine.runCounter;
  }

  // A start is an object of its phrases, settings and time, each left out
  // (or undefined) for its default; anything else is a TypeError that says
  // what is wrong, before the engine sees it.
  dive(start = {}) {
    if (start === null || typeof start !== 'object' || Array.isArray(start)) {
      throw new TypeError(
        `kelpo: dive() takes a start, an object of ${this.#startKeys.join(', ')} (or nothing, for the defaults), not ${kind(start)}`,
      );
    }
    const unknown = Object.keys(start).find((key) => !this.#startKeys.includes(key));
    if (unknown !== undefined) {
      throw new TypeError(`kelpo: a start has no "${unknown}": it takes ${this.#startKeys.join(', ')}`);
    }
    // Its own keys only, the ones looked at above: nothing inherited.
    start = { ...start };
    const phrases = start.phrases === undefined ? this.defaultPhrases : checkedPhrases(start.phrases);
    if (start.time !== undefined && (typeof start.time !== 'number' || !Number.isFinite(start.time))) {
      throw new TypeError(`kelpo: time must be a finite number of seconds, not ${kind(start.time)}`);
    }
    const run = { phrases, time: start.time ?? Math.floor(Date.now() / 1000) };
    for (const { name, initial } of this.settings) {
      run[name] = settingText(start[name] === undefined ? initial : start[name], name);
    }
    const { ok, text, bytes } = this.#engine.run(run);
    if (!ok) return { ok, warning: text, ...this.#engine.refusal(run, text) };
    // What each phrase lost to "?", the phrases a run took (the top ones).
    const lost = [];
    for (let index = 0; index < Math.min(phrases.length, this.maxPhrases); ++index) {
      // A run reads a phrase as far as a NUL.
      const characters = this.#engine.lostCharacters(phrases[index].split('\0', 1)[0]);
      if (characters !== '') lost.push({ index, characters: [...characters] });
    }
    return { ok, text, bytes, lost };
  }

  toShiftJis(text) {
    if (typeof text !== 'string') throw new TypeError('kelpo: toShiftJis takes a string');
    return this.#engine.toCp932(text).bytes;
  }

  fromShiftJis(bytes) {
    if (!(bytes instanceof Uint8Array)) throw new TypeError('kelpo: fromShiftJis takes a Uint8Array');
    return this.#engine.fromCp932(bytes);
  }
}
