// The page: the main dialog's twin, plus what a web user expects of it
// (copy, save, a link that shows the same dive again, a kept list). This
// entry holds the dialog's actions and the start-up; the parts are modules.
import { ui } from './elements.js';
import { calendarTime, loadEngine } from './engine.js';
import {
  fillForm,
  loadForm,
  offerLinkForm,
  saveForm,
  settingTexts,
  showOwnForm,
  takeOtherTabsForm,
  takeSettingBoxes,
} from './form.js';
import { decodeHistory } from './history.js';
import { keepOffline } from './offline.js';
import { updateShare } from './link-box.js';
import { installListBox, renderList } from './list-box.js';
import { installListFile } from './list-file.js';
import { listLengthDetail, noteInput, refusalDetail } from './notes.js';
import { installListSwitcher } from './list-switcher.js';
import { clearOutput, show } from './output.js';
import { state } from './state.js';
import { changeWholeForm, installUndo, recordAddition, recordTakeBack } from './undo.js';
import { say, warn } from './warning.js';

// Enter in the input box: the text goes on top and stays, selected.
function addPhrase() {
  takeOtherTabsForm();
  state.phrases.unshift(ui.input.value);
  if (state.selected >= 0) state.selected += 1;
  recordAddition(ui.input.value);
  renderList();
  // All of it selected, so typing replaces it; unlike select() this moves no focus.
  ui.input.setSelectionRange(0, ui.input.value.length);
  saveForm();
  if (state.phrases.length > state.engine.phraseWarningCount) {
    warn(state.engine.tooManyPhrasesWarning(), listLengthDetail());
  }
}

// A double-click, a double tap or Enter on an item: it goes back into the
// input box and leaves the list.
function takeBack(index) {
  const phrase = state.phrases[index];
  // Another tab changed the list under the pointer: only the same item goes.
  if (takeOtherTabsForm() && state.phrases[index] !== phrase) return;
  if (index < 0 || index >= state.phrases.length) return;
  recordTakeBack(index, state.phrases[index], ui.input.value);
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
ui.input.addEventListener('keydown', addOnEnter);
ui.input.addEventListener('input', noteInput);

// The focus moved with the keys brings its control wholly into view, above
// the start button at a phone screen's bottom edge (the style's scroll
// padding): left alone, Firefox and WebKit scroll only to the screen's edge,
// WebKit only as far as a text box's caret. A press of the mouse or a finger
// scrolls nothing: what it pressed stays under it for the release and a
// second click.
let pressed = false;
addEventListener('pointerdown', () => (pressed = true), true);
addEventListener('keydown', () => (pressed = false), true);
addEventListener('focusin', (event) => {
  const control = event.target;
  if (pressed || !(control instanceof Element) || control === ui.start) return;
  const padding = parseFloat(getComputedStyle(document.documentElement).scrollPaddingBottom) || 0;
  const box = control.getBoundingClientRect();
  if (box.top < 0 || box.bottom > innerHeight - padding) control.scrollIntoView({ block: 'nearest' });
});
installListBox(takeBack);

// A refused start: the box the warning is about comes into view behind it.
function showOffender(warning) {
  const index = state.rules.findIndex((rule) => rule.warning === warning);
  (index >= 0 ? ui.settings[index] : ui.list).scrollIntoView({ block: 'center' });
}

// A start the engine's memory cannot hold throws before the engine sees it:
// it was never made, so the history (and a link) leaves it out.
const OUT_OF_MEMORY = 'メモリが足りないため、ダイブできませんでした。語句や設定を短くしてください。';

function runStart(start) {
  const result = state.engine.run(start);
  state.starts.push(start);
  if (result.ok) {
    state.shown = state.starts.length;
    show({ text: result.text, bytes: result.bytes, time: start.time });
  }
  return result;
}

ui.start.addEventListener('click', () => {
  let result;
  const start = { time: calendarTime(), ...settingTexts(), phrases: [...state.phrases] };
  try {
    result = runStart(start);
  } catch (error) {
    if (!(error instanceof RangeError)) throw error;
    warn(OUT_OF_MEMORY);
    return;
  }
  if (!result.ok) {
    showOffender(result.text);
    warn(result.text, refusalDetail(start, result.text)); // nothing else changes
    return;
  }
  // On a phone the dive's box is below the first screen.
  ui.output.scrollIntoView({ block: 'nearest' });
  updateShare();
});

ui.clear.addEventListener('click', () => {
  takeOtherTabsForm();
  changeWholeForm(ui.clear.textContent, () => {
    ui.input.value = '';
    clearOutput();
    state.phrases = [];
    state.selected = -1;
  });
  renderList();
  saveForm();
  ui.share.hidden = true;
  say('リスト、入力欄、ダイブの欄を空にしました。', 'form', { offerUndo: true });
});

ui.help.addEventListener('click', () => warn(state.texts['help-message']));

// Replays the starts a link carries on the fresh engine and shows the last dive.
async function openLink(fragment) {
  let starts;
  try {
    starts = await decodeHistory(fragment, state.rules);
  } catch {
    warn('このリンクは読めませんでした。');
    return;
  }
  let last = null;
  for (let i = 0; i < starts.length; ++i) {
    try {
      last = runStart(starts[i]);
    } catch (error) {
      // Every later start depends on this one: the replay ends here.
      if (!(error instanceof RangeError)) throw error;
      ui.status.textContent = '';
      warn('メモリが足りないため、このリンクのダイブを最後まで再現できませんでした。');
      if (state.dive) await updateShare();
      return;
    }
    // A long history: let the page breathe and say how far it got.
    if (i % 50 === 49) {
      ui.status.textContent = `リンクのダイブを再現しています… ${i + 1} / ${starts.length}`;
      await new Promise((done) => setTimeout(done, 0));
    }
  }
  ui.status.textContent = '';
  // Its last start was refused: that warning, as the dialog showed it then.
  if (last && !last.ok) warn(last.text, refusalDetail(starts.at(-1), last.text));
  if (starts.length > 0) offerLinkForm(starts[starts.length - 1]);
  if (state.dive) await updateShare();
}

// Another link pasted into this tab changes only the fragment: replay it on
// a fresh engine, as opening it would.
addEventListener('hashchange', () => location.reload());

// The start-up: the form stands in the page as built. Once the module has
// arrived (its fetch began with the page) it compiles while the form is
// shown and laid out, whole, in one task: parts a task apart made every
// engine's start later, and the whole form's layout is a short task now
// that few font names are looked up before the face there is; then the
// form is filled.
const nextTask = () => new Promise((done) => setTimeout(done, 0));
// Reading the layout makes it, in this task.
const layOut = () => void document.body.offsetHeight;

// The form is shown a moment before the engine is in: until then it takes
// nothing (index.html has it inert).
const mainPart = document.querySelector('main');

const showPage = () => (document.documentElement.dataset.shown = 'true');

async function main() {
  // build: module source
  const moduleSource = new URL('kelpo.wasm', import.meta.url);
  const arrived = moduleSource instanceof URL ? await fetch(moduleSource) : moduleSource;
  const loading = loadEngine(arrived);
  loading.catch(() => {}); // awaited below, once the form is shown
  // A task for the module's bytes to reach the compiler, which then works
  // while the form is laid out: read from a task of the main thread, they
  // would otherwise wait for the layout's end.
  await nextTask();
  showPage();
  layOut();
  const engine = await loading;
  state.engine = engine;
  state.rules = engine.settingRules();
  state.defaults = {
    settings: state.rules.map((rule) => rule.initial),
    phrases: engine.defaultPhrases(),
  };
  // The dialog's words, from the engine's one copy of them (the page's build
  // wrote those the page shows).
  state.texts = engine.texts();
  takeSettingBoxes(addOnEnter);
  installUndo(saveForm, takeOtherTabsForm);
  // The rows' marks follow the width as it is typed.
  ui.settings[state.rules.findIndex((rule) => rule.name === 'width')]?.addEventListener('input', renderList);
  installListFile();
  installListSwitcher(saveForm, takeOtherTabsForm);
  const form = loadForm();
  fillForm(form ? form.settings : state.defaults.settings.map(String), form ? form.phrases : state.defaults.phrases);
  showOwnForm();
  if (location.hash.length > 1) await openLink(location.hash.slice(1));
  ui.start.disabled = false;
  mainPart.inert = false;
  if (!ui.warning.open) ui.input.focus();
  layOut();
  document.documentElement.dataset.ready = 'true';
  performance.mark('kelpo-ready');
  await nextTask();
  keepOffline();
}

main().catch((error) => {
  showPage();
  mainPart.inert = false;
  ui.status.textContent = 'kelpo を読み込めませんでした: ' + error.message;
});
