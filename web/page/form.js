// The form: the number boxes, one per row of the engine's settings table, and
// the list, kept in the browser's storage; other tabs' changes taken up; a
// link's list and settings on offer, with the visitor's own kept aside.
import { ui } from './elements.js';
import { renderList } from './list-box.js';
import { makeNumberBox } from './number-box.js';
import { state } from './state.js';
import { hush, say } from './warning.js';

const STORAGE_KEY = 'kelpo.form';

// One labelled box per rule, in the table's order, named by the rule: the
// page's build writes them from the same table. Enter in a box is onEnter's.
export function takeSettingBoxes(onEnter) {
  ui.settings = state.rules.map((rule) => {
    const box = document.getElementById(rule.name);
    if (!(box instanceof HTMLInputElement)) throw new Error(`no box for the setting "${rule.name}"`);
    makeNumberBox(box, ui.settingsHint);
    box.addEventListener('keydown', onEnter);
    box.addEventListener('input', () => {
      const typed = box.value;
      if (takeOtherTabsForm()) box.value = typed;
      saveForm();
    });
    return box;
  });
}

// A start's setting texts, under the rules' names, as the boxes hold them.
export const settingTexts = () => Object.fromEntries(state.rules.map((rule, i) => [rule.name, ui.settings[i].value]));

// The form, as stored: {version: 2, settings: {name: text}, phrases: [texts]},
// each setting under its name in the engine's table. Each version ever
// written keeps its reader (FORM_READERS). Beside it the visitor's own form
// while a link's is in use, and stored data this page could not read, kept
// rather than overwritten.
const OWN_KEY = 'kelpo.form.own';
const UNREADABLE_KEY = 'kelpo.form.unreadable';

// Storage may be off or full: the page works on without it.
function readStored(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}
function writeStored(key, value) {
  try {
    localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}
function dropStored(key) {
  try {
    localStorage.removeItem(key);
  } catch {
    /* nothing kept, nothing to drop */
  }
}

const FORM_VERSION = 2;
const isTexts = (list) => Array.isArray(list) && list.every((t) => typeof t === 'string');
// Version 1 held the three settings there were then, by position.
const FIRST_FORM_SETTINGS = ['width', 'height', 'breakage'];

// Each version's reader: the settings by name, or null when the form is not
// one of that version.
const FORM_READERS = new Map([
  [
    1,
    (form) =>
      isTexts(form.settings) && form.settings.length === FIRST_FORM_SETTINGS.length
        ? Object.fromEntries(FIRST_FORM_SETTINGS.map((name, i) => [name, form.settings[i]]))
        : null,
  ],
  [
    2,
    (form) => {
      const named = form.settings;
      if (!named || typeof named !== 'object' || Array.isArray(named)) return null;
      return Object.values(named).every((t) => typeof t === 'string') ? named : null;
    },
  ],
]);

// A stored form's {settings: [texts in the table's order], phrases}, or null
// when the text is not one. A setting the form lacks (one added since it was
// saved) takes its initial value; one the engine no longer has is dropped.
function parseForm(text) {
  try {
    const form = JSON.parse(text);
    const read = form && typeof form === 'object' ? FORM_READERS.get(form.version) : undefined;
    const named = read ? read(form) : null;
    if (named && isTexts(form.phrases)) {
      const settings = state.rules.map(({ name, initial }) =>
        Object.hasOwn(named, name) ? named[name] : String(initial),
      );
      return { settings, phrases: form.phrases };
    }
  } catch {
    // Not JSON: not a form.
  }
  return null;
}

const formText = () =>
  JSON.stringify({
    version: FORM_VERSION,
    settings: Object.fromEntries(state.rules.map((rule, i) => [rule.name, ui.settings[i].value])),
    phrases: state.phrases,
  });

// Every change of the form comes here (or to fillForm).
export function saveForm() {
  hush('form');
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
export function loadForm() {
  const text = readStored(STORAGE_KEY);
  if (text === null) return null;
  const form = parseForm(text);
  if (form) {
    state.stored = text;
    return form;
  }
  setAside(text, '初期設定で開きました');
  return null;
}

// Stored data this page cannot read, about to be saved over: kept under a
// key of its own first, or, where there is no room, nothing is saved.
function setAside(text, done) {
  const key = keepUnreadable(text);
  state.storing = key !== null;
  notify(
    ui.noticeStorage,
    key !== null
      ? `保存されていたリストと設定が読めなかったので${done}。読めなかったデータはこのブラウザのローカルストレージの ${key} に残してあります。`
      : `保存されていたリストと設定が読めず、別に残す場所もないので${done}。このページは何も保存しません。`,
  );
}

export function fillForm(settings, phrases) {
  hush('form');
  const selected = state.phrases[state.selected];
  ui.settings.forEach((box, i) => {
    box.value = settings[i];
  });
  state.phrases = [...phrases];
  // The selection stays where the same item still is.
  state.selected = state.phrases[state.selected] === selected ? state.selected : -1;
  renderList();
}

// Another tab saved since this one last read or wrote: take its form first,
// so that nothing added there is lost here. True when the form changed.
export function takeOtherTabsForm() {
  if (!state.storing) return false;
  const text = readStored(STORAGE_KEY);
  if (text === null || text === state.stored) return false;
  const form = parseForm(text);
  state.stored = text;
  // Another tab (of a later page, say) saved what this one cannot read.
  if (!form) {
    setAside(text, 'このページのリストと設定のままにしました');
    return false;
  }
  fillForm(form.settings, form.phrases);
  return true;
}

// Tabs do not share storage at once: a tab may save before another's save
// has reached it, and over it. So another tab's save not made over this
// tab's last form keeps what this tab has that it lacks, and the two together
// are saved again.
function takeOtherTabsSave(base, text) {
  if (!state.storing || text === null || text === state.stored) return;
  const theirs = parseForm(text);
  const over = base === state.stored; // made over this tab's last form
  state.stored = text;
  if (!theirs) {
    setAside(text, 'このページのリストと設定のままにしました');
    return;
  }
  if (over) {
    fillForm(theirs.settings, theirs.phrases);
    return;
  }
  // A phrase of this tab's that the other save lacks is kept: this tab may
  // not have seen the form that save replaced, so whether it was added here
  // or taken back there is not known, and an addition must not be lost.
  const ours = ui.settings.map((box) => box.value);
  const from = parseForm(base)?.settings ?? ours;
  fillForm(
    ours.map((t, i) => (t !== from[i] ? t : theirs.settings[i])),
    [...missing(state.phrases, theirs.phrases), ...theirs.phrases],
  );
  if (formText() !== text) saveForm();
}

// The items of `list` beyond those of `other`, each counted as often as it occurs.
function missing(list, other) {
  const left = new Map();
  for (const p of other) left.set(p, (left.get(p) ?? 0) + 1);
  return list.filter((p) => {
    const n = left.get(p) ?? 0;
    if (n > 0) left.set(p, n - 1);
    return n === 0;
  });
}

addEventListener('storage', (event) => {
  if (event.key === STORAGE_KEY) takeOtherTabsSave(event.oldValue, event.newValue);
  if (event.key === OWN_KEY) showOwnForm();
});

ui.defaults.addEventListener('click', () => {
  fillForm(state.defaults.settings.map(String), state.defaults.phrases);
  ui.input.value = '';
  saveForm();
  say('初期設定に戻しました。', 'form');
});

// A line above the form; empty text hides it.
function notify(line, text) {
  line.querySelector('span').textContent = text;
  line.hidden = text === '';
}

// A link's dive came from the link's own list and settings: offer to go on
// from them (the engine already stands where the link left it).
export function offerLinkForm(linked) {
  const same =
    ui.settings.every((box, i) => box.value === linkedSettings(linked)[i]) &&
    linked.phrases.length === state.phrases.length &&
    linked.phrases.every((p, i) => p === state.phrases[i]);
  if (same) return;
  state.linked = linked;
  notify(
    ui.noticeLink,
    'このダイブはリンクのリストと設定から出たものです。この先のダイブは、今のフォーム（自分のリストと設定）で続きます。',
  );
}

const linkedSettings = (start) => state.rules.map((rule) => start[rule.name]);

ui.takeLinkForm.addEventListener('click', () => {
  // The visitor's own form is kept (the first one, if links were taken before).
  if (parseForm(readStored(OWN_KEY)) === null) {
    if (!writeStored(OWN_KEY, formText())) state.own = formText();
  }
  fillForm(linkedSettings(state.linked), state.linked.phrases);
  saveForm();
  notify(ui.noticeLink, '');
  showOwnForm();
  say('リンクのリストと設定にしました。', 'form');
});

function ownForm() {
  return parseForm(readStored(OWN_KEY)) ?? (state.own ? parseForm(state.own) : null);
}

export function showOwnForm() {
  notify(ui.noticeOwn, ownForm() ? 'リンクのリストと設定にする前の、自分のリストと設定を残してあります。' : '');
}

ui.bringOwnBack.addEventListener('click', () => {
  const own = ownForm();
  if (own) {
    fillForm(own.settings, own.phrases);
    saveForm();
    say('自分のリストと設定に戻しました。', 'form');
  }
  dropStored(OWN_KEY);
  state.own = null;
  showOwnForm();
});
