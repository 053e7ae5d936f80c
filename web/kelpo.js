// The page: the main dialog's twin, plus what a web user expects of it
// (copy, save, a link that shows the same dive again, a kept list).
import { loadEngine } from './engine.js';
import {
  MAX_LINK_LENGTH, commandLine, decodeHistory, encodeHistory, needsDollarQuotes,
} from './history.js';
import { picturePng } from './picture.js';
import { hasShareSheet, shareDive } from './share.js';

const STORAGE_KEY = 'kelpo.form';
const DOUBLE_TAP_MS = 400;

const $ = (id) => document.getElementById(id);
const ui = {
  input: $('phrase-input'), list: $('phrases'), output: $('output'), outputMore: $('output-more'),
  settings: [$('width'), $('height'), $('breakage')],
  start: $('start'), clear: $('clear'), help: $('help'), defaults: $('defaults'),
  copy: $('copy'), saveSjis: $('save-sjis'), saveUtf8: $('save-utf8'), status: $('status'),
  savePng: $('save-png'), shareSheet: $('share-sheet'),
  share: $('share'), link: $('dive-link'), copyLink: $('copy-link'), linkRefused: $('link-refused'),
  commandBox: $('command-box'), command: $('command'), commandNote: $('command-note'),
  warning: $('warning'), warningText: $('warning-text'), warningOk: $('warning-ok'),
  noticeStorage: $('notice-storage'), noticeLink: $('notice-link'), takeLinkForm: $('take-link-form'),
  noticeOwn: $('notice-own'), bringOwnBack: $('bring-own-back'),
};

const state = {
  engine: null,
  texts: null,     // the dialog's words by name
  defaults: null,  // {settings: [60, 14, 3], phrases: [...]}
  phrases: [],     // the list, top first
  selected: -1,
  starts: [],      // every start since the page opened (or since the link it opened)
  shown: 0,        // how many of them lead up to the dive on show
  dive: null,      // {text, bytes, time} of the dive on show
  linkSerial: 0,
  stored: null,    // the form's text as this tab last read or wrote it
  storing: true,   // false while unreadable stored data could not be kept aside
  linked: null,    // the last start of the link opened, while its form is on offer
  own: null,       // the visitor's own form, when storage could not keep it
};

// ---- warnings -------------------------------------------------------------

let returnFocus = null;
let returnSelection = null;

// A modal box, as the dialog's warning boxes: it takes the focus and gives it
// back where it was when it closes.
function warn(message) {
  if (!ui.warning.open) {
    returnFocus = document.activeElement ?? document.body;
    returnSelection = returnFocus instanceof HTMLInputElement
      ? [returnFocus.selectionStart, returnFocus.selectionEnd] : null;
    ui.warning.showModal();
  }
  ui.warningText.textContent = message;
  ui.warningOk.focus();
}

// Called at once from OK and again from the close event (which comes a task
// later, and alone for Esc): the focus is back before anything else runs.
function giveFocusBack() {
  if (!returnFocus) return;
  // A warning at start-up found the focus nowhere yet: the input box, as at opening.
  const target = returnFocus !== document.body ? returnFocus : ui.input;
  returnFocus = null;
  if (target.isConnected) {
    target.focus();
    if (returnSelection) target.setSelectionRange(...returnSelection);
  }
}

ui.warningOk.addEventListener('click', () => {
  ui.warning.close();
  giveFocusBack();
});
ui.warning.addEventListener('close', giveFocusBack);

function say(message) {
  ui.status.textContent = message;
  clearTimeout(say.timer);
  say.timer = setTimeout(() => { ui.status.textContent = ''; }, 4000);
}

// ---- the list box ---------------------------------------------------------

function renderList() {
  const items = state.phrases.map((phrase, i) => {
    const li = document.createElement('li');
    li.id = 'phrase-' + i;
    li.setAttribute('role', 'option');
    li.setAttribute('aria-selected', i === state.selected ? 'true' : 'false');
    li.textContent = phrase;  // always text, never markup
    return li;
  });
  ui.list.replaceChildren(...items);
  updateSelection();
}

function updateSelection({ scroll = true } = {}) {
  for (const li of ui.list.children) {
    li.setAttribute('aria-selected', li.id === 'phrase-' + state.selected ? 'true' : 'false');
  }
  const current = state.selected >= 0 ? ui.list.children[state.selected] : null;
  if (current) {
    ui.list.setAttribute('aria-activedescendant', current.id);
    if (scroll) current.scrollIntoView({ block: 'nearest' });
  } else {
    ui.list.removeAttribute('aria-activedescendant');
  }
}

function select(index, options) {
  state.selected = state.phrases.length === 0 ? -1
    : Math.max(0, Math.min(state.phrases.length - 1, index));
  updateSelection(options);
}

function itemIndex(target) {
  const li = target instanceof Element ? target.closest('li[role="option"]') : null;
  return li && li.parentElement === ui.list ? Array.prototype.indexOf.call(ui.list.children, li) : -1;
}

// Enter in the input box: the text goes on top and stays, selected.
function addPhrase() {
  takeOtherTabsForm();
  state.phrases.unshift(ui.input.value);
  if (state.selected >= 0) state.selected += 1;
  renderList();
  // All of it selected, so typing replaces it; unlike select() this moves no focus.
  ui.input.setSelectionRange(0, ui.input.value.length);
  saveForm();
  if (state.phrases.length > state.engine.phraseWarningCount) {
    warn(state.engine.tooManyPhrasesWarning());
  }
}

// A double-click, a double tap or Enter on an item: it goes back into the
// input box and leaves the list.
function takeBack(index) {
  const phrase = state.phrases[index];
  // Another tab changed the list under the pointer: only the same item goes.
  if (takeOtherTabsForm() && state.phrases[index] !== phrase) return;
  if (index < 0 || index >= state.phrases.length) return;
  ui.input.value = state.phrases[index];
  state.phrases.splice(index, 1);
  state.selected = -1;
  renderList();
  ui.input.focus();
  ui.input.select();
  saveForm();
}

// Enter in the input box or a number box adds, as the dialog's Enter does
// wherever no button has the focus; the focus stays where it is.
function addOnEnter(event) {
  // Enter that ends an input method's conversion is not an addition.
  if (event.key !== 'Enter' || event.isComposing || event.keyCode === 229) return;
  event.preventDefault();
  addPhrase();
}
for (const box of [ui.input, ...ui.settings]) box.addEventListener('keydown', addOnEnter);

// The press selects, before it focuses the list (whose focus would select
// the first item and scroll to it), and without scrolling, so the release
// and a second click land on the same item.
ui.list.addEventListener('mousedown', (event) => {
  const index = itemIndex(event.target);
  if (index >= 0) select(index, { scroll: false });
});

ui.list.addEventListener('click', (event) => {
  const index = itemIndex(event.target);
  if (index >= 0) select(index, { scroll: false });
});

let lastTap = { index: -1, time: 0 };
let tappedBackAt = -Infinity;
ui.list.addEventListener('pointerup', (event) => {
  if (event.pointerType !== 'touch') return;
  const index = itemIndex(event.target);
  const now = event.timeStamp;
  if (index >= 0 && index === lastTap.index && now - lastTap.time < DOUBLE_TAP_MS) {
    lastTap = { index: -1, time: 0 };
    tappedBackAt = now;
    event.preventDefault();
    takeBack(index);
    return;
  }
  lastTap = { index, time: now };
});

ui.list.addEventListener('dblclick', (event) => {
  // A browser that also reports the double tap as a double-click: done already.
  if (event.timeStamp - tappedBackAt < DOUBLE_TAP_MS * 2) return;
  const index = itemIndex(event.target);
  if (index >= 0) takeBack(index);
});

ui.list.addEventListener('keydown', (event) => {
  const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: 10, PageUp: -10 };
  if (event.key in moves) {
    select(state.selected < 0 ? 0 : state.selected + moves[event.key]);
  } else if (event.key === 'Home') {
    select(0);
  } else if (event.key === 'End') {
    select(state.phrases.length - 1);
  } else if (event.key === 'Enter') {
    takeBack(state.selected);
  } else {
    return;
  }
  event.preventDefault();
});

ui.list.addEventListener('focus', () => {
  if (state.selected < 0 && state.phrases.length > 0) select(0);
});

// ---- the form in local storage --------------------------------------------

// The form: {version: 1, settings: [texts], phrases: [texts]}. Beside it the
// visitor's own form while a link's is in use, and stored data this page
// could not read, kept rather than overwritten.
const OWN_KEY = 'kelpo.form.own';
const UNREADABLE_KEY = 'kelpo.form.unreadable';

// Storage may be off or full: the page works on without it.
function readStored(key) {
  try { return localStorage.getItem(key); } catch { return null; }
}
function writeStored(key, value) {
  try { localStorage.setItem(key, value); return true; } catch { return false; }
}
function dropStored(key) {
  try { localStorage.removeItem(key); } catch { /* nothing kept, nothing to drop */ }
}

// A stored form's {settings, phrases}, or null when the text is not one.
function parseForm(text) {
  try {
    const form = JSON.parse(text);
    const texts = (list) => Array.isArray(list) && list.every((t) => typeof t === 'string');
    if (form && form.version === 1 && texts(form.settings) && form.settings.length === ui.settings.length &&
        texts(form.phrases)) {
      return { settings: form.settings, phrases: form.phrases };
    }
  } catch {
    // Not JSON: not a form.
  }
  return null;
}

const formText = () => JSON.stringify({
  version: 1, settings: ui.settings.map((box) => box.value), phrases: state.phrases,
});

function saveForm() {
  if (!state.storing) return;
  const text = formText();
  if (writeStored(STORAGE_KEY, text)) state.stored = text;
}

// Puts unreadable stored data under a key of its own (the first free one, or
// the one already holding it); null when there is no room for it.
function keepUnreadable(text) {
  for (let n = 1; n <= 100; ++n) {
    const key = n === 1 ? UNREADABLE_KEY : `${UNREADABLE_KEY}.${n}`;
    const held = readStored(key);
    if (held === text) return key;
    if (held === null) return writeStored(key, text) ? key : null;
  }
  return null;
}

// The stored form, or null for the defaults; unreadable data is kept aside
// and the visitor told, and while it cannot be kept nothing is saved over it.
function loadForm() {
  const text = readStored(STORAGE_KEY);
  if (text === null) return null;
  const form = parseForm(text);
  if (form) {
    state.stored = text;
    return form;
  }
  const key = keepUnreadable(text);
  state.storing = key !== null;
  notify(ui.noticeStorage, key !== null
    ? `保存されていたリストと設定が読めなかったので初期設定で開きました。読めなかったデータはこのブラウザのローカルストレージの ${key} に残してあります。`
    : '保存されていたリストと設定が読めず、別に残す場所もないので、このページは初期設定で開き、何も保存しません。');
  return null;
}

function fillForm(settings, phrases) {
  const selected = state.phrases[state.selected];
  ui.settings.forEach((box, i) => { box.value = settings[i]; });
  state.phrases = [...phrases];
  // The selection stays where the same item still is.
  state.selected = state.phrases[state.selected] === selected ? state.selected : -1;
  renderList();
}

// Another tab saved since this one last read or wrote: take its form first,
// so that nothing added there is lost here. True when the form changed.
function takeOtherTabsForm() {
  if (!state.storing) return false;
  const text = readStored(STORAGE_KEY);
  if (text === null || text === state.stored) return false;
  const form = parseForm(text);
  if (!form) return false;
  state.stored = text;
  fillForm(form.settings, form.phrases);
  return true;
}

addEventListener('storage', (event) => {
  if (event.key === STORAGE_KEY) takeOtherTabsForm();
  if (event.key === OWN_KEY) showOwnForm();
});

for (const box of ui.settings) {
  box.addEventListener('input', () => {
    const typed = box.value;
    if (takeOtherTabsForm()) box.value = typed;
    saveForm();
  });
}

ui.defaults.addEventListener('click', () => {
  fillForm(state.defaults.settings.map(String), state.defaults.phrases);
  ui.input.value = '';
  saveForm();
  say('初期設定に戻しました。');
});

// A line above the form; empty text hides it.
function notify(line, text) {
  line.querySelector('span').textContent = text;
  line.hidden = text === '';
}

// A link's dive came from the link's own list and settings: offer to go on
// from them (the engine already stands where the link left it).
function offerLinkForm(linked) {
  const same = ui.settings.every((box, i) => box.value === linkedSettings(linked)[i]) &&
    linked.phrases.length === state.phrases.length && linked.phrases.every((p, i) => p === state.phrases[i]);
  if (same) return;
  state.linked = linked;
  notify(ui.noticeLink, 'このダイブはリンクのリストと設定から出たものです。この先のダイブは、今のフォーム（自分のリストと設定）で続きます。');
}

const linkedSettings = (start) => state.engine.settingRules().map((rule) => start[rule.name]);

ui.takeLinkForm.addEventListener('click', () => {
  // The visitor's own form is kept (the first one, if links were taken before).
  if (parseForm(readStored(OWN_KEY)) === null) {
    if (!writeStored(OWN_KEY, formText())) state.own = formText();
  }
  fillForm(linkedSettings(state.linked), state.linked.phrases);
  saveForm();
  notify(ui.noticeLink, '');
  showOwnForm();
  say('リンクのリストと設定にしました。');
});

function ownForm() {
  return parseForm(readStored(OWN_KEY)) ?? (state.own ? parseForm(state.own) : null);
}

function showOwnForm() {
  notify(ui.noticeOwn, ownForm() ? 'リンクのリストと設定にする前の、自分のリストと設定を残してあります。' : '');
}

ui.bringOwnBack.addEventListener('click', () => {
  const own = ownForm();
  if (own) {
    fillForm(own.settings, own.phrases);
    saveForm();
    say('自分のリストと設定に戻しました。');
  }
  dropStored(OWN_KEY);
  state.own = null;
  showOwnForm();
});

// ---- starting a dive ------------------------------------------------------

function calendarTime() {
  return Math.floor(Date.now() / 1000) >>> 0;
}

function show(dive) {
  state.dive = dive;
  ui.output.value = dive.text;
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

// A refused start: the box the warning is about comes into view behind it.
function showOffender(warning) {
  const rules = state.engine.settingRules();
  const index = rules.findIndex((rule) => rule.warning === warning);
  (index >= 0 ? ui.settings[index] : ui.list).scrollIntoView({ block: 'center' });
}

function runStart(start) {
  state.starts.push(start);
  const result = state.engine.run(start);
  if (result.ok) {
    state.shown = state.starts.length;
    show({ text: result.text, bytes: result.bytes, time: start.time });
  }
  return result;
}

ui.start.addEventListener('click', () => {
  const start = {
    time: calendarTime(),
    width: ui.settings[0].value,
    height: ui.settings[1].value,
    breakage: ui.settings[2].value,
    phrases: [...state.phrases],
  };
  const result = runStart(start);
  if (!result.ok) {
    showOffender(result.text);
    warn(result.text);  // nothing else changes
    return;
  }
  updateShare();
});

ui.clear.addEventListener('click', () => {
  ui.input.value = '';
  ui.output.value = '';
  showOverflow();
  state.phrases = [];
  state.selected = -1;
  renderList();
  saveForm();
  ui.share.hidden = true;
});

ui.help.addEventListener('click', () => warn(state.texts['help-message']));

// ---- copy, save, link -----------------------------------------------------

// The output box's text with CR LF lines; its code page 932 bytes are the
// engine's own while the user has not edited it.
const asLines = (text) => text.replace(/\r\n?/g, '\n');

function outputText() {
  const lines = asLines(ui.output.value);
  if (lines === '') return null;
  // Compared as the box reports it, which turns every line end into LF.
  if (state.dive && lines === asLines(state.dive.text)) return state.dive;
  return { text: lines.replace(/\n/g, '\r\n'), bytes: null, time: state.dive ? state.dive.time : calendarTime() };
}

async function copyText(text) {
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

ui.copy.addEventListener('click', async () => {
  const dive = outputText();
  if (!dive) return say('コピーするダイブがありません。');
  say(await copyText(dive.text) ? 'コピーしました。' : 'コピーできませんでした。');
});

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

ui.saveSjis.addEventListener('click', () => {
  const dive = outputText();
  if (!dive) return say('保存するダイブがありません。');
  download(diveBytes(dive), `kelpo-${dive.time}-sjis.txt`);
});

ui.saveUtf8.addEventListener('click', () => {
  const dive = outputText();
  if (!dive) return say('保存するダイブがありません。');
  download(new TextEncoder().encode(dive.text), `kelpo-${dive.time}-utf8.txt`);
});

const diveBytes = (dive) => dive.bytes ?? state.engine.toCp932(dive.text).bytes;

ui.savePng.addEventListener('click', () => {
  const dive = outputText();
  if (!dive) return say('保存するダイブがありません。');
  download(picturePng(diveBytes(dive)), `kelpo-${dive.time}.png`, 'image/png');
});

ui.shareSheet.hidden = !hasShareSheet();
ui.shareSheet.addEventListener('click', async () => {
  const dive = outputText();
  if (!dive) return say('共有するダイブがありません。');
  try {
    await shareDive(dive.text, () => picturePng(diveBytes(dive)), `kelpo-${dive.time}.png`);
  } catch {
    say('共有できませんでした。');
  }
});

function pageAddress() {
  return location.href.split('#')[0];
}

// Busy while the link is being packed, so a reader can wait for this dive's.
async function updateShare() {
  const serial = ++state.linkSerial;
  const starts = state.starts.slice(0, state.shown);
  ui.share.setAttribute('aria-busy', 'true');
  const fragment = await encodeHistory(starts);
  if (serial !== state.linkSerial) return;  // a newer start came in between
  ui.share.removeAttribute('aria-busy');
  const address = pageAddress() + '#' + fragment;
  const fits = address.length <= MAX_LINK_LENGTH;
  ui.link.hidden = !fits;
  ui.copyLink.hidden = !fits;
  ui.linkRefused.hidden = fits;
  if (fits) {
    ui.link.href = address;
  } else {
    ui.link.removeAttribute('href');
    ui.linkRefused.textContent = `このダイブのリンクは ${address.length.toLocaleString('ja-JP')} 文字になり、` +
      `ブラウザが受け付ける ${MAX_LINK_LENGTH.toLocaleString('ja-JP')} 文字を超えるので作れません。` +
      'ページを開き直すとダイブの履歴が短くなります。';
  }
  const command = commandLine(starts, state.defaults);
  ui.commandBox.hidden = command === null;
  if (command !== null) {
    ui.command.value = command;
    const [{ width, height, breakage, phrases }] = starts;
    const notes = [];
    if (starts.length > 1) notes.push(`${starts.length} 回分のダイブを空行で区切って出し、最後がこのダイブです。`);
    if (needsDollarQuotes([width, height, breakage, ...phrases])) {
      notes.push("改行などの制御文字は $'…' の中に書いてあります（bash や zsh で動きます。dash では動きません）。");
    }
    ui.commandNote.textContent = notes.join('');
    ui.commandNote.hidden = notes.length === 0;
  }
  ui.share.hidden = false;
}

ui.copyLink.addEventListener('click', async () => {
  say(await copyText(ui.link.href) ? 'リンクをコピーしました。' : 'コピーできませんでした。');
});

ui.command.addEventListener('focus', () => ui.command.select());

// ---- start-up -------------------------------------------------------------

// Replays the starts a link carries on the fresh engine and shows the last dive.
async function openLink(fragment) {
  let starts;
  try {
    starts = await decodeHistory(fragment);
  } catch {
    warn('このリンクは読めませんでした。');
    return;
  }
  let last = null;
  for (let i = 0; i < starts.length; ++i) {
    last = runStart(starts[i]);
    // A long history: let the page breathe and say how far it got.
    if (i % 50 === 49) {
      ui.status.textContent = `リンクのダイブを再現しています… ${i + 1} / ${starts.length}`;
      await new Promise((done) => setTimeout(done, 0));
    }
  }
  ui.status.textContent = '';
  // Its last start was refused: that warning, as the dialog showed it then.
  if (last && !last.ok) warn(last.text);
  if (starts.length > 0) offerLinkForm(starts[starts.length - 1]);
  if (state.dive) await updateShare();
}

// Another link pasted into this tab changes only the fragment: replay it on
// a fresh engine, as opening it would.
addEventListener('hashchange', () => location.reload());

async function main() {
  // build: module source
  const moduleSource = new URL('kelpo.wasm', import.meta.url);
  const engine = await loadEngine(moduleSource);
  state.engine = engine;
  state.defaults = {
    settings: engine.settingRules().map((rule) => rule.initial),
    phrases: engine.defaultPhrases(),
  };
  // The dialog's words, from the engine's one copy of them.
  state.texts = engine.texts();
  for (const element of document.querySelectorAll('[data-text]')) {
    const text = state.texts[element.dataset.text];
    if (text === undefined) throw new Error(`no text "${element.dataset.text}"`);
    element.textContent = text;
  }
  const form = loadForm();
  fillForm(form ? form.settings : state.defaults.settings.map(String),
    form ? form.phrases : state.defaults.phrases);
  showOwnForm();
  if (location.hash.length > 1) await openLink(location.hash.slice(1));
  ui.start.disabled = false;
  if (!ui.warning.open) ui.input.focus();
  document.documentElement.dataset.ready = 'true';
  performance.mark('kelpo-ready');
}

main().catch((error) => {
  ui.status.textContent = 'kelpo を読み込めませんでした: ' + error.message;
});
