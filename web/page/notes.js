// What the page says of a phrase before the start and of a refused start:
// the characters Shift-JIS lacks (a dive writes each as "?"), a phrase
// wider than the width, and what a warning is about, in one line as
// kelpo-dive's bracket says it.
import { ui } from './elements.js';
import { state } from './state.js';

// A phrase's notes, by its text: a long list asks for the rows on show only,
// and the same phrases again as it scrolls.
const NOTES_KEPT = 20000;
const notes = new Map();

// {lost: the characters code page 932 lacks, bytes: its Shift-JIS length}.
function phraseNotes(phrase) {
  let note = notes.get(phrase);
  if (note) return note;
  try {
    // A run reads a phrase as far as a NUL.
    const read = phrase.split('\0', 1)[0];
    note = { lost: [...state.engine.lostCharacters(read)], bytes: state.engine.phraseBytes(phrase) };
  } catch (error) {
    // A phrase the engine's memory cannot hold says nothing here; its start will.
    if (!(error instanceof RangeError)) throw error;
    note = { lost: [], bytes: 0 };
  }
  if (notes.size >= NOTES_KEPT) notes.clear();
  notes.set(phrase, note);
  return note;
}

const widthIndex = () => state.rules.findIndex((rule) => rule.name === 'width');

// The width a start would take now, or null while its box is out of range
// (its own warning comes first).
export function currentWidth() {
  if (!state.engine) return null;
  const index = widthIndex();
  const box = ui.settings[index];
  if (!box) return null;
  const width = state.engine.settingValue(box.value);
  const { minimum, maximum } = state.rules[index];
  return width >= minimum && width <= maximum ? width : null;
}

// A character that shows nothing alone (a joiner, a selector, a combining
// mark, a control) by its number.
const visible = (c) =>
  /[\p{Cc}\p{Cf}\p{Mn}\p{Me}\p{Z}]/u.test(c) ? `U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}` : c;
const lostLine = (lost) => `${lost.map(visible).join(' ')} は Shift-JIS にない文字なので、ダイブでは ? になります。`;
const wideLine = (bytes, width) =>
  `Shift-JIS で ${bytes} バイトあり、横サイズ ${width} より長いので、このままではダイブできません。`;
const shortened = (characters, most) =>
  characters.length > most ? characters.slice(0, most).join('') + '…' : characters.join('');

// A list row's mark and its words for a screen reader, or null: what the
// dive will write as "?", and the bytes of a phrase wider than the width.
export function rowNote(phrase, width = currentWidth()) {
  if (!state.engine) return null; // before the engine is in, nothing is known
  const { lost, bytes } = phraseNotes(phrase);
  const wide = width !== null && bytes > width;
  if (lost.length === 0 && !wide) return null;
  const marks = [];
  const words = [];
  if (lost.length > 0) {
    marks.push(`${shortened(lost.map(visible), 3)}→?`);
    words.push(lostLine(lost));
  }
  if (wide) {
    marks.push(`${bytes} バイト`);
    words.push(wideLine(bytes, width));
  }
  return { mark: marks.join(' '), description: words.join('') };
}

// The note under the input box, of the text in it.
export function noteInput() {
  const note = ui.input.value === '' ? null : rowNote(ui.input.value);
  ui.inputNote.hidden = note === null;
  ui.inputNote.textContent = note ? note.description : '';
}

// The phrase at `index` of a list as a warning names it: its place and its
// first characters.
function phraseName(phrases, index) {
  return `リストの ${index + 1} 番目「${shortened([...phrases[index]], 10)}」`;
}

// What a refused start's warning is about, in one line under it.
export function refusalDetail(start, warning) {
  const refusal = state.engine.refusal(start, warning);
  const rule = state.rules.find((r) => r.name === refusal.about);
  if (rule) {
    const label = state.texts[`${rule.name}-label`] ?? rule.name;
    const read = String(refusal.value) === refusal.text ? '' : `（${refusal.value} と読みます）`;
    return `${label} は「${refusal.text}」${read}で、${refusal.minimum} から ${refusal.maximum} の範囲にありません。`;
  }
  switch (refusal.about) {
    case 'noPhrases':
      return 'リストが空です。';
    case 'tooManyPhrases':
      return `リストに ${refusal.count} 件あります。ダイブできるのは ${refusal.limit} 件までです。`;
    case 'phraseTooLong':
      return `${phraseName(start.phrases, refusal.index)}は Shift-JIS で ${refusal.bytes} バイトあり、横サイズ ${refusal.width} より長いです。`;
    default:
      return '';
  }
}

// The warning of an addition past the list's warning count, and its line.
export function listLengthDetail() {
  return (
    `リストが ${state.phrases.length} 件になりました（${state.engine.phraseWarningCount} 件を超えると知らせます。` +
    `ダイブできるのは ${state.engine.maxPhrases} 件まで）。`
  );
}
