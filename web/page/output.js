// The output box and what the dive on show can become: copied, saved as
// Shift-JIS, UTF-8 or a picture, shared.
import { ui } from './elements.js';
import { calendarTime } from './engine.js';
import { picturePng } from './picture.js';
import { hasShareSheet, shareDive } from './share.js';
import { state } from './state.js';
import { hush, say } from './warning.js';

export function show(dive) {
  state.dive = dive;
  ui.output.value = dive.text;
  outputChanged();
}

export function clearOutput() {
  ui.output.value = '';
  outputChanged();
}

// What the box says of its dive follows it: how far it goes on, its size,
// the box's height; the status line's word on the dive before goes.
function outputChanged() {
  hush('dive');
  showOverflow();
  showSize();
  fitHeight();
}
ui.output.addEventListener('input', outputChanged);
ui.output.addEventListener('scroll', showOverflow);
addEventListener('resize', () => {
  showOverflow();
  fitHeight();
});

// A dive wider than its box (on a phone) says that it goes on to the right,
// until it is scrolled to its end.
function showOverflow() {
  const box = ui.output;
  ui.outputMore.hidden = box.scrollLeft + box.clientWidth >= box.scrollWidth - 1;
}

// Its lines and its code page 932 bytes, as a board counts a post: the
// bytes of the file the Shift-JIS save writes.
function showSize() {
  const dive = outputDive();
  ui.outputSize.hidden = dive === null;
  if (dive === null) return;
  const breaks = dive.text.match(/\r\n/g)?.length ?? 0;
  const lines = breaks + (dive.text.endsWith('\r\n') ? 0 : 1);
  const bytes = diveBytes(dive).length;
  ui.outputSize.textContent = `${lines.toLocaleString('ja-JP')} 行、${bytes.toLocaleString('ja-JP')} バイト（Shift-JIS）`;
}

// The box is as tall as its text, the line after a last line break
// included, and never lower than the lowest dive's; the style sheet keeps
// it within the screen. An empty box keeps the style sheet's height.
const LOWEST_ROWS = 11;
function fitHeight() {
  const box = ui.output;
  if (box.value === '') {
    box.style.removeProperty('--rows');
    return;
  }
  box.style.setProperty('--rows', Math.max(box.value.split('\n').length, LOWEST_ROWS));
  // A scroll bar below the text takes its own room.
  const style = getComputedStyle(box);
  const bar =
    box.offsetHeight - box.clientHeight - parseFloat(style.borderTopWidth) - parseFloat(style.borderBottomWidth);
  box.style.setProperty('--bar', `${Math.max(bar, 0)}px`);
}

const asLines = (text) => text.replace(/\r\n?/g, '\n');

// The dive in the output box, {text, bytes, time}, or null when it is empty:
// its text with CR LF lines, its code page 932 bytes the engine's own while
// the user has not edited it (null once edited).
export function outputDive() {
  const lines = asLines(ui.output.value);
  if (lines === '') return null;
  // Compared as the box reports it, which turns every line end into LF.
  if (state.dive && lines === asLines(state.dive.text)) return state.dive;
  return { text: lines.replace(/\n/g, '\r\n'), bytes: null, time: state.dive ? state.dive.time : calendarTime() };
}

const diveBytes = (dive) => dive.bytes ?? state.engine.toCp932(dive.text).bytes;

// A saved file's name: kelpo-20261219-1415, the dive's local date and time.
function fileStem(dive) {
  const at = new Date(dive.time * 1000);
  const two = (n) => String(n).padStart(2, '0');
  return (
    `kelpo-${at.getFullYear()}${two(at.getMonth() + 1)}${two(at.getDate())}` +
    `-${two(at.getHours())}${two(at.getMinutes())}`
  );
}

export async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    // No clipboard access (an older browser, a file without permission).
    const scratch = document.createElement('textarea');
    scratch.value = text;
    scratch.setAttribute('readonly', '');
    scratch.className = 'offscreen';
    document.body.append(scratch);
    scratch.select();
    const done = document.execCommand('copy');
    scratch.remove();
    return done;
  }
}

export function download(bytes, name, type = 'text/plain') {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

ui.copy.addEventListener('click', async () => {
  const dive = outputDive();
  if (!dive) return say('コピーするダイブがありません。');
  say((await copyText(dive.text)) ? 'コピーしました。' : 'コピーできませんでした。');
});

ui.saveSjis.addEventListener('click', () => {
  const dive = outputDive();
  if (!dive) return say('保存するダイブがありません。');
  download(diveBytes(dive), `${fileStem(dive)}-sjis.txt`);
});

ui.saveUtf8.addEventListener('click', () => {
  const dive = outputDive();
  if (!dive) return say('保存するダイブがありません。');
  download(new TextEncoder().encode(dive.text), `${fileStem(dive)}-utf8.txt`);
});

ui.savePng.addEventListener('click', () => {
  const dive = outputDive();
  if (!dive) return say('保存するダイブがありません。');
  download(picturePng(diveBytes(dive)), `${fileStem(dive)}.png`, 'image/png');
});

ui.shareSheet.hidden = !hasShareSheet();
ui.shareSheet.addEventListener('click', async () => {
  const dive = outputDive();
  if (!dive) return say('共有するダイブがありません。');
  // Whatever the sheet does, a line about an earlier action no longer holds.
  hush('dive');
  try {
    await shareDive(dive.text, () => picturePng(diveBytes(dive)), `${fileStem(dive)}.png`);
  } catch {
    say('共有できませんでした。');
  }
});
