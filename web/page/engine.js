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

export class Engine {
  #rules;

  constructor(exports) {
    this.wasm = exports;
    exports._initialize();
    exports.kelpo_reset();
    this.#rules = this.settingRules();
  }

  // Copies a string's UTF-8 (or bytes as they are) into the module; the
  // caller frees it.
  #put(text) {
    const bytes = typeof text === 'string' ? encoder.encode(text) : text;
    const pointer = this.wasm.kelpo_alloc(bytes.length);
    new Uint8Array(this.wasm.memory.buffer, pointer, bytes.length).set(bytes);
    return { pointer, size: bytes.length };
  }

  #withTexts(texts, use) {
    const placed = texts.map((text) => this.#put(text));
    try {
      return use(placed);
    } finally {
      for (const { pointer } of placed) this.wasm.kelpo_free(pointer);
    }
  }

  #text() {
    const w = this.wasm;
    return decoder.decode(new Uint8Array(w.memory.buffer, w.kelpo_result_data(), w.kelpo_result_size()));
  }

  // A call that answers with text fills the result buffer: read it at once.
  #read(call) {
    call();
    return this.#text();
  }

  #cp932() {
    const w = this.wasm;
    return new Uint8Array(w.memory.buffer, w.kelpo_result_cp932_data(), w.kelpo_result_cp932_size()).slice();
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
    this.wasm.kelpo_too_many_phrases();
    return this.#text();
  }

  // The code page 932 bytes of a text, and how they read back.
  toCp932(text) {
    return this.#withTexts([text], ([t]) => {
      this.wasm.kelpo_to_cp932(t.pointer, t.size);
      return { bytes: this.#cp932(), text: this.#text() };
    });
  }

  // The text that code page 932 bytes stand for.
  fromCp932(bytes) {
    return this.#withTexts([bytes], ([b]) => this.#read(() => this.wasm.kelpo_from_cp932(b.pointer, b.size)));
  }

  // The run's refusals that are not about one setting.
  phraseWarnings() {
    const w = this.wasm;
    return {
      noPhrases: this.#read(() => w.kelpo_no_phrases()),
      tooManyPhrases: this.#read(() => w.kelpo_too_many_phrases()),
      phraseTooLong: this.#read(() => w.kelpo_phrase_too_long()),
    };
  }

  // A fresh engine: run counter 0, settings at their initial values.
  reset() {
    this.wasm.kelpo_reset();
  }

  get runCounter() {
    return this.wasm.kelpo_run_counter();
  }

  // One start, {time, phrases} and each setting's text under its rule's
  // name: {ok, text, bytes}. With ok the text is the dive (bytes its code
  // page 932 form), without it the warning to show.
  run(start) {
    const w = this.wasm;
    w.kelpo_clear_phrases();
    // The engine refuses a list longer than its slots before reading any of
    // it: one phrase past them gives the same refusal, however long the list.
    const given = Math.min(start.phrases.length, w.kelpo_max_phrases() + 1);
    for (let i = 0; i < given; ++i) {
      this.#withTexts([start.phrases[i]], ([p]) => w.kelpo_add_phrase(p.pointer, p.size));
    }
    const texts = this.#rules.map((rule) => {
      if (typeof start[rule.name] !== 'string') throw new TypeError(`a start without its ${rule.name}`);
      return start[rule.name];
    });
    this.#withTexts(texts, (placed) => placed.forEach((t, i) => w.kelpo_set_setting(i, t.pointer, t.size)));
    const ok = w.kelpo_run(start.time >>> 0) === 1;
    return { ok, text: this.#text(), bytes: this.#cp932() };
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

// A setting's text as the dialog's box holds it; a number is written out.
function settingText(value, name) {
  if (typeof value === 'string') return value;
  if (typeof value === 'number') return String(value);
  throw new TypeError(`kelpo: ${name} must be a string or a number, not ${typeof value}`);
}

// One dialog session: its run counter and canvas carry from one dive to the
// next, as pressing the start button again does.
export class Diver {
  #engine;
  #warnings;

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
    this.#warnings = [
      ...engine.settingRules().map((rule) => [rule.warning, rule.name]),
      ...Object.entries(engine.phraseWarnings()).map(([about, warning]) => [warning, about]),
    ];
    Object.freeze(this);
  }

  // Starts made so far, refused ones included, as the engine counts them.
  get runCounter() {
    return this.#engine.runCounter;
  }

  dive(start = {}) {
    const phrases = start.phrases ?? this.defaultPhrases;
    if (!Array.isArray(phrases) || phrases.some((p) => typeof p !== 'string')) {
      throw new TypeError('kelpo: phrases must be an array of strings');
    }
    if (start.time !== undefined && (typeof start.time !== 'number' || !Number.isFinite(start.time))) {
      throw new TypeError('kelpo: time must be a finite number of seconds');
    }
    const run = { phrases, time: start.time ?? Math.floor(Date.now() / 1000) };
    for (const { name, initial } of this.settings) run[name] = settingText(start[name] ?? initial, name);
    const { ok, text, bytes } = this.#engine.run(run);
    if (ok) return { ok, text, bytes };
    const found = this.#warnings.find(([warning]) => warning === text);
    return { ok, warning: text, about: found ? found[1] : 'unknown' };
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
