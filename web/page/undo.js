// Undo and redo of the form's changes, many steps deep within the visit:
// each change of the list or the settings is a step that can go back and
// come again. An addition or a take-back keeps only its phrase, so it costs
// what it changed; a change of the whole form keeps the form before and
// after it, within a bound on the phrases kept in all.
import { ui } from './elements.js';
import { renderList } from './list-box.js';
import { missing } from './lists.js';
import { state } from './state.js';
import { say } from './warning.js';

// At most this many steps, and this many phrases kept by all of them.
const UNDO_STEPS = 200;
const UNDO_PHRASES = 1_000_000;

const done = [];
const undone = [];
let keptPhrases = 0;
// What every change ends with (the form saved): the entry's, set at start-up.
let afterChange = () => {};
// What every change starts with (another tab's save taken up first).
let beforeChange = () => {};
// Who must hear of a step undone or redone (a box open on the list in use).
const travelled = [];
// The settings as the last step left them: an edit of a box is a step once it is made.
let settingsBefore = [];

const settingValues = () => ui.settings.map((box) => box.value);
const sameTexts = (a, b) => a.length === b.length && a.every((t, i) => t === b[i]);

function push(stack, step) {
  stack.push(step);
  keptPhrases += step.kept;
}
function pop(stack) {
  const step = stack.pop();
  keptPhrases -= step.kept;
  return step;
}

function record(step) {
  recordSettings(); // an edit of a box not yet left comes first
  pushStep(step);
}

function pushStep(step) {
  while (undone.length > 0) pop(undone);
  push(done, step);
  while (done.length > 1 && (done.length > UNDO_STEPS || keptPhrases > UNDO_PHRASES)) {
    keptPhrases -= done.shift().kept;
  }
  settingsBefore = settingValues();
  showButtons();
}

function showButtons() {
  ui.undo.disabled = done.length === 0;
  ui.redo.disabled = undone.length === 0;
  ui.undo.title = done.length ? `元に戻す: ${done[done.length - 1].what}` : '';
  ui.redo.title = undone.length ? `やり直す: ${undone[undone.length - 1].what}` : '';
}

// A phrase added on top of the list.
export function recordAddition(phrase) {
  record({
    what: '追加',
    kept: 1,
    back: () => removePhrase(state.phrases.indexOf(phrase)),
    again: () => insertPhrase(0, phrase),
  });
}

// The phrase at `index` taken back into the input box, which held `input`.
export function recordTakeBack(index, phrase, input) {
  record({
    what: 'リストから入力欄へ',
    kept: 1,
    back: () => {
      insertPhrase(Math.min(index, state.phrases.length), phrase);
      ui.input.value = input;
    },
    again: () => {
      removePhrase(state.phrases[index] === phrase ? index : state.phrases.indexOf(phrase));
      ui.input.value = phrase;
    },
  });
}

// A change of the lists (one made, renamed, switched to or deleted):
// `back` undoes it and `again` makes it once more; `kept` phrases it holds.
export function recordStep(what, back, again, kept = 0) {
  record({ what, kept, back, again });
}

function insertPhrase(index, phrase) {
  state.phrases.splice(index, 0, phrase);
  if (state.selected >= index) state.selected += 1;
}

function removePhrase(index) {
  if (index < 0) return;
  state.phrases.splice(index, 1);
  if (state.selected === index) state.selected = -1;
  else if (state.selected > index) state.selected -= 1;
}

// The whole form, for a change of all of it.
function formNow() {
  return {
    settings: settingValues(),
    phrases: [...state.phrases],
    input: ui.input.value,
    output: ui.output.value,
    shareShown: !ui.share.hidden,
  };
}

// The dive box comes back with the form only while it is as the change left
// it: a dive made since stays. So do phrases added since (by another tab:
// the steps here after it are undone already), on top.
function restoreForm(form, left) {
  ui.settings.forEach((box, i) => {
    box.value = form.settings[i];
  });
  state.phrases = [...missing(state.phrases, left.phrases), ...form.phrases];
  state.selected = -1;
  ui.input.value = form.input;
  if (ui.output.value === left.output && left.output !== form.output) {
    ui.output.value = form.output;
    ui.output.dispatchEvent(new Event('input'));
    ui.share.hidden = !form.shareShown;
  }
}

// A change of the whole form (the clear button, the defaults, a link's
// form, the own one back): `change` makes it; the form before and after it
// are kept.
export function changeWholeForm(what, change) {
  recordSettings();
  const before = formNow();
  change();
  const after = formNow();
  pushStep({
    what,
    kept: before.phrases.length + after.phrases.length,
    back: () => restoreForm(before, after),
    again: () => restoreForm(after, before),
  });
}

// A number box's edit, once made (the box left): inside the box the
// browser's own undo acts.
function recordSettings() {
  const before = settingsBefore;
  const after = settingValues();
  if (sameTexts(before, after)) return;
  const setValues = (values) =>
    ui.settings.forEach((box, i) => {
      box.value = values[i];
    });
  pushStep({ what: '設定の変更', kept: 0, back: () => setValues(before), again: () => setValues(after) });
}

function travel(from, to, word) {
  beforeChange();
  recordSettings();
  if (from.length === 0) return;
  const step = pop(from);
  (from === done ? step.back : step.again)();
  push(to, step);
  settingsBefore = settingValues();
  renderList();
  afterChange();
  showButtons();
  for (const hear of travelled) hear();
  say(`「${step.what}」を${word}。`, 'form');
}

// fn() after each step undone or redone.
export function whenTravelled(fn) {
  travelled.push(fn);
}

export const undo = () => travel(done, undone, '元に戻しました');
export const redo = () => travel(undone, done, 'やり直しました');

const isTextBox = (target) =>
  target instanceof HTMLTextAreaElement || (target instanceof HTMLInputElement && !target.readOnly);

// onChange: what every change ends with (saving the form); onStart: what
// it starts with (taking up another tab's save).
export function installUndo(onChange, onStart) {
  afterChange = onChange;
  beforeChange = onStart;
  settingsBefore = settingValues();
  for (const box of ui.settings) box.addEventListener('focusout', recordSettings);
  ui.undo.addEventListener('click', undo);
  ui.redo.addEventListener('click', redo);
  ui.statusUndo.addEventListener('click', undo);
  // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y (⌘ on a Mac) wherever no text box has the keys.
  addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || event.defaultPrevented) return;
    if (isTextBox(event.target) || ui.warning.open) return;
    const key = event.key.toLowerCase();
    if (key === 'z') (event.shiftKey ? redo : undo)();
    else if (key === 'y' && !event.shiftKey) redo();
    else return;
    event.preventDefault();
  });
  showButtons();
}

// A change that took the form from another tab: the settings as they are now
// are not this tab's edit.
export function settingsTaken() {
  settingsBefore = settingValues();
}
