// kelpo's dive engine: a diver is one dialog session.

/** One of the dialog's three number boxes. */
export interface Setting {
  /** The name a start gives its text under: "width", "height" or "breakage". */
  readonly name: SettingName;
  /** The dialog's label for the box, with its range. */
  readonly label: string;
  readonly minimum: number;
  readonly maximum: number;
  /** What a new dialog shows. */
  readonly initial: number;
}

export type SettingName = 'width' | 'height' | 'breakage';

/** A press of the start button: the phrases and the three boxes' texts. */
export interface DiveStart {
  /** The phrase list, top first; the dialog's default phrases when absent. */
  phrases?: readonly string[];
  /** A box's text as the dialog reads it, or a number; its initial value when absent. */
  width?: string | number;
  height?: string | number;
  breakage?: string | number;
  /** The time part of the seed, seconds modulo 2^32; the clock's when absent. */
  time?: number;
}

/** The dive text, and its Shift-JIS bytes as kelpo saves them (CR LF line ends). */
export interface Dive {
  readonly ok: true;
  readonly text: string;
  readonly bytes: Uint8Array;
}

/** What a refusal is about: a setting out of its range, or a limit on the phrases. */
export type RefusalReason = SettingName | 'noPhrases' | 'tooManyPhrases' | 'phraseTooLong';

/** kelpo's own warning, as the dialog shows it, and what it is about. */
export interface Refusal {
  readonly ok: false;
  readonly warning: string;
  readonly about: RefusalReason;
}

/** WebAssembly.Module where the project's types know it (a browser's, or a newer Node's). */
export type EngineModule = typeof globalThis extends { WebAssembly: { Module: new (...args: never[]) => infer M } }
  ? M
  : never;

export interface DiverOptions {
  /** The engine module, its bytes or its address; kelpo.wasm beside the package's module when absent. */
  module?: EngineModule | ArrayBuffer | ArrayBufferView | URL | string;
}

export declare class Diver {
  private constructor();
  /** The settings table, in the order a dive checks them. */
  readonly settings: readonly Setting[];
  /** The most phrases a dive takes. */
  readonly maxPhrases: number;
  readonly defaultPhrases: readonly string[];
  /** Starts made so far; the seed is the time plus this counter. */
  readonly runCounter: number;
  /**
   * One start; the next continues the same session. No start, or an empty one, is the defaults.
   * @throws {TypeError} A start that is not a DiveStart (not an object, a key it does not have,
   *   a phrase list with a hole or an item that is no string, a setting that is no string or
   *   number, a time that is no finite number), naming what is wrong.
   * @throws {RangeError} "kelpo: out of memory: …" when the engine's memory cannot hold the
   *   start's texts; the session goes on as if the start had not been made.
   */
  dive(start?: DiveStart): Dive | Refusal;
  /**
   * The engine's Shift-JIS (code page 932) bytes for a text; "?" for what it cannot encode.
   * @throws {RangeError} "kelpo: out of memory: …" when the engine's memory cannot hold it.
   */
  toShiftJis(text: string): Uint8Array;
  /** The text that Shift-JIS bytes stand for. */
  fromShiftJis(bytes: Uint8Array): string;
}

/** A new diver with an engine of its own: two divers never share state. */
export declare function createDiver(options?: DiverOptions): Promise<Diver>;
