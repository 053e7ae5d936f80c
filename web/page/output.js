// The output box and what the dive on show can become: copied, saved as
// Shift-JIS, UTF-8 or a picture, shared.
import { ui } from './elements.js';
import { picturePng } from './picture.js';
import { hasShareSheet, shareDive } from './share.js';
import { state } from './state.js';
import { say } from './warning.js';

export function calendarTime() {
  return Math.floor(Date.now() / 1000) >>> 0;
}

export function show(dive) {
  state.dive = dive;
  ui.output.value = dive.text;
  showOverflow();
}

export function clearOutput() {
  ui.output.value = '';
  showOverflow();
}

// A dive wider than its box (on a phone) says that it goes on to the right,
// until it is scrolled to its end.
function showOverflow() {
  const box = ui.output;
  ui.outputMore.hidden = box.scrollLeft + box.clientWidth >= box.scrollWidth - 1;
}
for (const event of ['scroll', 'input']) ui.output.addEventListener(event, showOverflow);
addEventListener('resize', showOverflow);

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

function download(bytes, name, type = 'text/plain') {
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
  download(diveBytes(dive), `kelpo-${dive.time}-sjis.txt`);
});

ui.saveUtf8.addEventListener('click', () => {
  const dive = outputDive();
  if (!dive) return say('保存するダイブがありません。');
  download(new TextEncoder().encode(dive.text), `kelpo-${dive.time}-utf8.txt`);
});

ui.savePng.addEventListener('click', () => {
  const dive = outputDive();
  if (!dive) return say('保存するダイブがありません。');
  download(picturePng(diveBytes(dive)), `kelpo-${dive.time}.png`, 'image/png');
});

ui.shareSheet.hidden = !hasShareSheet();
ui.shareSheet.addEventListener('click', async () => {
  const dive = outputDive();
  if (!dive) return say('共有するダイブがありません。');
  try {
    await shareDive(dive.text, () => picturePng(diveBytes(dive)), `kelpo-${dive.time}.png`);
  } catch {
    say('共有できませんでした。');
  }
});
