// The dive engine, compiled to WebAssembly, behind a small JavaScript face.
// The module imports nothing; each start is given the time part of its seed.

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Seconds since 1970-01-01 UTC, modulo 2^32: the time part of a start's
// seed, read from the clock as the native front ends read theirs.
export function calendarTime() {
  return Math.floor(Date.now() / 1000) >>> 0;
}

// source: the module's address, or its bytes.
export async function loadEngine(source) {
  const { instance } =
    source instanceof URL || typeof source === 'string'
      ? await WebAssembly.instantiateStreaming(fetch(source), {})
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

  // Copies a string's UTF-8 into the module; the caller frees it.
  #put(text) {
    const bytes = encoder.encode(text);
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
    for (const phrase of start.phrases) {
      this.#withTexts([phrase], ([p]) => w.kelpo_add_phrase(p.pointer, p.size));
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
