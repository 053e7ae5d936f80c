// The page's history of starts, as a link and as a kelpo-dive command line.
//
// A start is {time, width, height, breakage, phrases}: the time part of its
// seed and the texts exactly as the engine got them. A dive depends on every
// start before it (the run counter, the canvas beyond the active area, the
// phrase slots), so a link carries them all, and opening it replays them on
// a fresh engine.
//
// The link's fragment: "1." then base64url of the raw-deflated UTF-8 of
//   [1, [time, width, height, breakage, phrases?], ...]
// where a start whose phrase list equals the previous one leaves it out.

export const LINK_PREFIX = '1.';
// What browsers and the places people paste links into take.
export const MAX_LINK_LENGTH = 8192;
// A crafted link may not unpack into more than this, nor ask for more
// starts than a page can replay in a few seconds.
const MAX_UNPACKED = 4 * 1024 * 1024;
export const MAX_STARTS = 1000;

function sameList(a, b) {
  return a.length === b.length && a.every((phrase, i) => phrase === b[i]);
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

export async function encodeHistory(starts) {
  const rows = [1];
  let previous = null;
  for (const s of starts) {
    const row = [s.time >>> 0, s.width, s.height, s.breakage];
    if (!previous || !sameList(previous, s.phrases)) row.push(s.phrases);
    rows.push(row);
    previous = s.phrases;
  }
  const json = new TextEncoder().encode(JSON.stringify(rows));
  const packed = await pipe(json, new CompressionStream('deflate-raw'), Infinity);
  return LINK_PREFIX + base64url(packed);
}

const isText = (value) => typeof value === 'string';

// The starts a fragment (without "#") holds; throws on anything else.
export async function decodeHistory(fragment) {
  if (!fragment.startsWith(LINK_PREFIX)) throw new Error('unknown link');
  const packed = fromBase64url(fragment.slice(LINK_PREFIX.length));
  const json = await pipe(packed, new DecompressionStream('deflate-raw'), MAX_UNPACKED);
  const rows = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(json));
  if (!Array.isArray(rows) || rows[0] !== 1 || rows.length < 2) throw new Error('not a history');
  if (rows.length - 1 > MAX_STARTS) throw new Error('too many starts');
  const starts = [];
  let previous = null;
  for (const row of rows.slice(1)) {
    if (!Array.isArray(row) || (row.length !== 4 && row.length !== 5)) throw new Error('bad start');
    const [time, width, height, breakage, listed] = row;
    if (!Number.isInteger(time) || time < 0 || time > 0xffffffff) throw new Error('bad time');
    if (![width, height, breakage].every(isText)) throw new Error('bad setting');
    let phrases = previous;
    if (row.length === 5) {
      if (!Array.isArray(listed) || !listed.every(isText)) throw new Error('bad list');
      phrases = listed;
    }
    if (!phrases) throw new Error('no list');
    starts.push({ time, width, height, breakage, phrases });
    previous = phrases;
  }
  return starts;
}

// Shell words that need no quotes stay bare; everything else is quoted so
// that no shell reads anything in it.
export function shellQuote(word) {
  if (/^[A-Za-z0-9_./:=+,-]+$/.test(word)) return word;
  return "'" + word.replace(/'/g, "'\\''") + "'";
}

// The kelpo-dive command that prints this history's last dive, or null when
// no one command does. That takes starts that all share their texts, list
// and second; with several, --count prints them all, this dive last.
export function commandLine(starts, defaults) {
  if (starts.length === 0) return null;
  const [first] = starts;
  const same = starts.every((s) => s.time === first.time && s.width === first.width &&
    s.height === first.height && s.breakage === first.breakage && sameList(s.phrases, first.phrases));
  const texts = [first.width, first.height, first.breakage, ...first.phrases];
  // kelpo-dive reads phrases as lines and arguments as C strings.
  if (!same || first.phrases.length === 0 || texts.some((t) => t.includes('\0'))) return null;
  const words = ['kelpo-dive', '--seed', String(first.time >>> 0)];
  const settings = [['--width', first.width], ['--height', first.height], ['--breakage', first.breakage]];
  settings.forEach(([option, text], i) => {
    if (text !== String(defaults.settings[i])) words.push(option + '=' + text);
  });
  if (starts.length > 1) words.push('--count', String(starts.length));
  if (!sameList(first.phrases, defaults.phrases)) words.push('--', ...first.phrases);
  return words.map(shellQuote).join(' ');
}
