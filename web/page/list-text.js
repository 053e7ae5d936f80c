// A list as a text file, one phrase a line, read and written as kelpo-dive
// --phrases reads them: UTF-8 (a byte-order mark dropped) or Shift-JIS, LF or
// CR LF line ends, at most the phrases a dive takes. No page here, so that
// Node's tests hold it to kelpo-dive itself.

// Larger files are no list anyone typed; refused before they are read.
export const MAX_LIST_FILE_BYTES = 1 << 20;

const isUtf8 = (bytes) => {
  try {
    new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    return true;
  } catch {
    return false;
  }
};

// The file's lines as bytes: split at LF, each line's last CR before it
// dropped (a CR that ends the file is the line's own); no line after a
// last LF.
function splitLines(bytes) {
  const lines = [];
  let start = 0;
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] !== 0x0a) continue;
    const end = i > start && bytes[i - 1] === 0x0d ? i - 1 : i;
    lines.push(bytes.subarray(start, end));
    start = i + 1;
  }
  if (start < bytes.length) lines.push(bytes.subarray(start));
  return lines;
}

const sameBytes = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);

// The phrases of a list file's bytes, top first: {phrases, encoding} with
// encoding 'utf-8' or 'cp932' (kelpo-dive's --encoding for the same file),
// or {refusal} saying what is wrong, where and what to do. `name` names the
// file, `size` is its whole size (`bytes` may be its start only), `engine`
// converts Shift-JIS, `maxPhrases` is the most a dive takes.
export function readListFile(bytes, { name, size = bytes.length, engine, maxPhrases }) {
  if (bytes.length > MAX_LIST_FILE_BYTES) {
    return {
      refusal:
        `${name} は ${size.toLocaleString('ja-JP')} バイトあり、リストのファイルとして読める ` +
        `${MAX_LIST_FILE_BYTES.toLocaleString('ja-JP')} バイトを超えています。`,
    };
  }
  if ((bytes[0] === 0xff && bytes[1] === 0xfe) || (bytes[0] === 0xfe && bytes[1] === 0xff)) {
    return { refusal: `${name} は UTF-16 です。UTF-8 か Shift-JIS で保存し直してください。` };
  }
  const marked = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf;
  // Text that is not UTF-8 throughout is taken as Shift-JIS, unless its
  // byte-order mark says UTF-8.
  const encoding = marked || isUtf8(bytes) ? 'utf-8' : 'cp932';
  const lines = splitLines(marked ? bytes.subarray(3) : bytes);
  const utf8 = new TextDecoder('utf-8', { fatal: true });
  const phrases = [];
  for (const [i, line] of lines.slice(0, maxPhrases).entries()) {
    const where = `${name} の ${i + 1} 行目`;
    if (line.includes(0)) return { refusal: `${where}に NUL 文字があります。` };
    if (encoding === 'utf-8') {
      try {
        phrases.push(utf8.decode(line));
      } catch {
        return {
          refusal: `${where}は UTF-8 ではありません。Shift-JIS のファイルならバイト順マークなしで保存してください。`,
        };
      }
      continue;
    }
    const text = engine.fromCp932(line);
    // Bytes the code page has no character for would not come back the same.
    if (!sameBytes(engine.toCp932(text).bytes, line)) {
      return { refusal: `${where}は UTF-8 でも Shift-JIS でもありません。` };
    }
    phrases.push(text);
  }
  if (lines.length > maxPhrases) {
    return { refusal: `${name} は ${maxPhrases} 行を超えています。リストにできるのは ${maxPhrases} 行までです。` };
  }
  return { phrases, encoding };
}

// The file of a list, one phrase a line, each ended by CR LF (so that a CR
// a phrase ends with stays its own): {bytes, lost, readsAsUtf8} with the
// characters the Shift-JIS file holds as "?" in `lost`, and whether that
// file is UTF-8 too (and so opens as other text), or {refusal} for a phrase
// that no line can hold.
export function writeListFile(phrases, { encoding, engine }) {
  const bad = phrases.findIndex((phrase) => /[\n\0]/.test(phrase));
  if (bad >= 0) {
    const what = phrases[bad].includes('\0') ? ' NUL 文字' : '改行';
    return { refusal: `リストの ${bad + 1} 番目のつぶやきに${what}があるので、ファイルの一行にできません。` };
  }
  if (encoding === 'utf-8') {
    return {
      bytes: new TextEncoder().encode(phrases.map((phrase) => phrase + '\r\n').join('')),
      lost: [],
      readsAsUtf8: false,
    };
  }
  const parts = [];
  const lost = new Set();
  for (const phrase of phrases) {
    const { bytes } = engine.toCp932(phrase);
    parts.push(bytes, Uint8Array.of(0x0d, 0x0a));
    for (const c of engine.lostCharacters(phrase)) lost.add(c);
  }
  const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  parts.reduce((at, part) => (bytes.set(part, at), at + part.length), 0);
  // Beyond ASCII and still UTF-8 throughout: it opens as UTF-8, as another text.
  const readsAsUtf8 = bytes.some((byte) => byte >= 0x80) && isUtf8(bytes);
  return { bytes, lost: [...lost], readsAsUtf8 };
}
