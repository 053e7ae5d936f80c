// The page's history of starts, as a link and as a kelpo-dive command line.
//
// A start is {time, phrases} and the texts of the engine's settings, each
// under its setting's name: the time part of its seed and the texts exactly
// as the engine got them. A dive depends on every start before it (the run
// counter, the canvas beyond the active area, the phrase slots), so a link
// carries them all, and opening it replays them on a fresh engine.
//
// The link's fragment is its version, ".", and that version's form. Links
// are made in the newest version only; each version keeps its decoder, so a
// link made once opens for good. A start whose phrase list equals the
// previous one leaves it out.
//   1: base64url of the raw-deflated UTF-8 JSON of [1, row, ...], each row
//      [time, width, height, breakage, phrases?]
//   2: base64url of the raw-deflated UTF-8 JSON of [row, ...], rows as in 1,
//      then the CRC-32 of the mark ("2.") and the deflated bytes (4 bytes,
//      least significant first). One changed character changes bits of two
//      neighbouring bytes at most, which CRC-32 always sees: a damaged link
//      is refused, never read as another history, nor as another version.
//   3: as 2 (mark "3."), of {"settings": [name, ...], "starts": [row, ...]},
//      each row [time, [text, ...], phrases?] with the texts in the order of
//      the names: a setting the engine gains later opens at its initial
//      value, one it no longer has is dropped.

import { crc32 } from './crc32.js';

export const LINK_VERSION = 3;
// What browsers and the places people paste links into take.
export const MAX_LINK_LENGTH = 8192;
// A crafted link may not unpack into more than this, nor ask for more
// starts than a page can replay in a few seconds.
const MAX_UNPACKED = 4 * 1024 * 1024;
export const MAX_STARTS = 1000;

// Starts that repeat a list share it, so a long list repeated is compared
// once, not once a start.
function sameList(a, b) {
  return a === b || (a.length === b.length && a.every((phrase, i) => phrase === b[i]));
}

function base64url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('not base64url');
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function pipe(bytes, stream, limit) {
  const reader = new Blob([bytes]).stream().pipeThrough(stream).getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > limit) {
      await reader.cancel();
      throw new Error('too large');
    }
    chunks.push(value);
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

// The CRC-32 of a link's mark ("2.") and its bytes.
const checkOf = (mark, bytes) => crc32(new Uint8Array([...new TextEncoder().encode(mark), ...bytes]));

// A link: its mark, then its bytes with their check after them, in base64url.
function withCheck(mark, bytes) {
  const checkedBytes = new Uint8Array(bytes.length + 4);
  checkedBytes.set(bytes);
  new DataView(checkedBytes.buffer).setUint32(bytes.length, checkOf(mark, bytes), true);
  return mark + base64url(checkedBytes);
}

// The bytes of withCheck's form (the text after the mark), or a throw when
// the check fails.
function checked(mark, form) {
  const all = fromBase64url(form);
  if (all.length < 5) throw new Error('too short');
  const bytes = all.subarray(0, all.length - 4);
  const check = new DataView(all.buffer, bytes.length, 4).getUint32(0, true);
  if (checkOf(mark, bytes) !== check) throw new Error('damaged');
  return bytes;
}

const deflate = (bytes) => pipe(bytes, new CompressionStream('deflate-raw'), Infinity);
const inflate = (bytes) => pipe(bytes, new DecompressionStream('deflate-raw'), MAX_UNPACKED);
const fromJson = (bytes) => JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));

// The setting names of a start: all but its time and phrases.
const settingNames = (start) => Object.keys(start).filter((key) => key !== 'time' && key !== 'phrases');
const isText = (value) => typeof value === 'string';
// As kelpo-dive spells its options.
const isSettingName = (name) => isText(name) && /^[a-z][a-z0-9-]*$/.test(name) && name !== 'time' && name !== 'phrases';

function historyOf(starts) {
  const names = starts.length > 0 ? settingNames(starts[0]) : [];
  let previous = null;
  const rows = starts.map((s) => {
    const texts = names.map((name) => {
      if (!isText(s[name])) throw new TypeError(`a start without its ${name}`);
      return s[name];
    });
    const row = [s.time >>> 0, texts];
    if (!previous || !sameList(previous, s.phrases)) row.push(s.phrases);
    previous = s.phrases;
    return row;
  });
  return { settings: names, starts: rows };
}

// Rows of [time, [setting texts in the order of names], phrases?] to starts.
function startsOf(rows, names) {
  if (!Array.isArray(rows) || rows.length < 1) throw new Error('not a history');
  if (rows.length > MAX_STARTS) throw new Error('too many starts');
  const starts = [];
  let previous = null;
  for (const row of rows) {
    if (!Array.isArray(row) || (row.length !== 2 && row.length !== 3)) throw new Error('bad start');
    const [time, texts, listed] = row;
    if (!Number.isInteger(time) || time < 0 || time > 0xffffffff) throw new Error('bad time');
    if (!Array.isArray(texts) || texts.length !== names.length || !texts.every(isText)) {
      throw new Error('bad setting');
    }
    let phrases = previous;
    if (row.length === 3) {
      if (!Array.isArray(listed) || !listed.every(isText)) throw new Error('bad list');
      phrases = listed;
    }
    if (!phrases) throw new Error('no list');
    starts.push({ time, ...Object.fromEntries(names.map((name, i) => [name, texts[i]])), phrases });
    previous = phrases;
  }
  return starts;
}

// Versions 1 and 2 hold the three settings there were then, by position.
const FIRST_LINK_SETTINGS = ['width', 'height', 'breakage'];
function startsOfFirstRows(rows) {
  if (!Array.isArray(rows)) throw new Error('not a history');
  return startsOf(
    rows.map((row) => {
      if (!Array.isArray(row) || (row.length !== 4 && row.length !== 5)) throw new Error('bad start');
      return [row[0], row.slice(1, 4), ...row.slice(4)];
    }),
    FIRST_LINK_SETTINGS,
  );
}

function startsOfNamed(history) {
  if (
    !history ||
    typeof history !== 'object' ||
    !Array.isArray(history.settings) ||
    Object.keys(history).length !== 2
  ) {
    throw new Error('not a history');
  }
  const names = history.settings;
  if (!names.every(isSettingName) || new Set(names).size !== names.length) throw new Error('bad setting name');
  return startsOf(history.starts, names);
}

// Each version's form, from the text after its mark to the starts.
const DECODERS = new Map([
  [
    '1',
    async (form) => {
      const rows = fromJson(await inflate(fromBase64url(form)));
      if (!Array.isArray(rows) || rows[0] !== 1) throw new Error('not a history');
      return startsOfFirstRows(rows.slice(1));
    },
  ],
  ['2', async (form) => startsOfFirstRows(fromJson(await inflate(checked('2.', form))))],
  ['3', async (form) => startsOfNamed(fromJson(await inflate(checked('3.', form))))],
]);

export async function encodeHistory(starts) {
  const packed = await deflate(new TextEncoder().encode(JSON.stringify(historyOf(starts))));
  return withCheck(`${LINK_VERSION}.`, packed);
}

// The starts a fragment (without "#") holds; throws on anything else. Given
// the engine's settings table, each start has exactly its settings: one the
// link lacks at its initial value.
export async function decodeHistory(fragment, rules = null) {
  const dot = fragment.indexOf('.');
  const decode = dot > 0 ? DECODERS.get(fragment.slice(0, dot)) : undefined;
  if (!decode) throw new Error('unknown link');
  const starts = await decode(fragment.slice(dot + 1));
  if (!rules) return starts;
  return starts.map((s) => ({
    time: s.time,
    ...Object.fromEntries(rules.map(({ name, initial }) => [name, Object.hasOwn(s, name) ? s[name] : String(initial)])),
    phrases: s.phrases,
  }));
}

// Control characters in a word: a one-line box drops line breaks, and a
// terminal turns a pasted CR into LF and acts on tabs and escapes.
// eslint-disable-next-line no-control-regex -- control characters are what it finds
const CONTROL = /[\0-\x1f\x7f]/;
const ESCAPES = { '\n': '\\n', '\r': '\\r', '\t': '\\t', '\\': '\\\\', "'": "\\'" };

// Shell words that need no quotes stay bare; everything else is quoted so
// that no shell reads anything in it: in '…', or, with a control character,
// in $'…' with every such character as an escape (bash, zsh, ksh, and the
// shells of POSIX.1-2024; not dash 0.5.12, Debian's sh).
export function shellQuote(word) {
  if (/^[A-Za-z0-9_./:=+,-]+$/.test(word)) return word;
  if (!CONTROL.test(word)) return "'" + word.replace(/'/g, "'\\''") + "'";
  return (
    "$'" +
    // eslint-disable-next-line no-control-regex -- each control character becomes an escape
    word.replace(/[\0-\x1f\x7f\\']/g, (c) => ESCAPES[c] ?? '\\' + c.charCodeAt(0).toString(8).padStart(3, '0')) +
    "'"
  );
}

// Whether the command line for these words needs a shell with $'…'.
export const needsDollarQuotes = (words) => words.some((word) => CONTROL.test(word));

// The kelpo-dive command that prints this history's last dive, or null when
// no one command does. That takes starts that all share their texts, list
// and second; with several, --count prints them all, this dive last. Each of
// the engine's settings rules is kelpo-dive's option --<rule name>, left out
// at its initial value, as is the list at the engine's default phrases.
export function commandLine(starts, rules, defaultPhrases) {
  if (starts.length === 0) return null;
  const [first] = starts;
  const same = starts.every(
    (s) =>
      s.time === first.time && rules.every(({ name }) => s[name] === first[name]) && sameList(s.phrases, first.phrases),
  );
  const texts = [...rules.map(({ name }) => first[name]), ...first.phrases];
  // kelpo-dive reads phrases as lines and arguments as C strings.
  if (!same || first.phrases.length === 0 || texts.some((t) => t.includes('\0'))) return null;
  const words = ['kelpo-dive', '--seed', String(first.time >>> 0)];
  for (const { name, initial } of rules) {
    if (first[name] !== String(initial)) words.push(`--${name}=${first[name]}`);
  }
  if (starts.length > 1) words.push('--count', String(starts.length));
  if (!sameList(first.phrases, defaultPhrases)) words.push('--', ...first.phrases);
  return words.map(shellQuote).join(' ');
}
