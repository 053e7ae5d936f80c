// The form: the number boxes, one per row of the engine's settings table, and
// the list, kept in the browser's storage; other tabs' changes taken up; a
// link's list and settings on offer, with the visitor's own kept aside.
import { ui } from './elements.js';
import { renderList } from './list-box.js';
import { deletedHere, firstList, listsNow, renderSwitcher, takeLists } from './list-switcher.js';
import { joinLists } from './lists.js';
import { makeNumberBox } from './number-box.js';
import { state } from './state.js';
import { changeWholeForm, settingsTaken } from './undo.js';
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

// The form, as stored: {version: 3, current: id, lists: [{id, name,
// settings: {name: text}, phrases: [texts]}]}, every list (lists.js), each
// setting under its name in the engine's table, and the list in use. Each
// version ever written keeps its reader (FORM_READERS). Beside it the
// visitor's own form while a link's is in use, and stored data this page
// could not read, kept rather than overwritten.
const OWN_KEY = 'kelpo.form.own';
const UNREADABLE_KEY = 'kelpo.form.unreadable';

// Storage may be off or full: the page works on without it, and says so.
function readStored(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}
// Why the last write that failed did: 'full' or 'off'.
let refusal = null;
function writeStored(key, value) {
  try {
    localStorage.setItem(key, value);
    return true;
  } catch (error) {
    refusal = error instanceof DOMException && error.name === 'QuotaExceededError' ? 'full' : 'off';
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

const FORM_VERSION = 3;
const isTexts = (list) => Array.isArray(list) && list.every((t) => typeof t === 'string');
const isNamedTexts = (named) =>
  named &&
  typeof named === 'object' &&
  !Array.isArray(named) &&
  Object.values(named).every((t) => typeof t === 'string');
// Version 1 held the three settings there were then, by position.
const FIRST_FORM_SETTINGS = ['width', 'height', 'breakage'];
// Versions 1 and 2 held one list.
const singleList = (settings, phrases) => (isTexts(phrases) ? { lists: [firstList(settings, phrases)] } : null);

// Each version's reader: {lists, current}, each list's settings by name, or
// null when the form is not one of that version.
const FORM_READERS = new Map([
  [
    1,
    (form) =>
      isTexts(form.settings) && form.settings.length === FIRST_FORM_SETTINGS.length
        ? singleList(Object.fromEntries(FIRST_FORM_SETTINGS.map((name, i) => [name, form.settings[i]])), form.phrases)
        : null,
  ],
  [2, (form) => (isNamedTexts(form.settings) ? singleList(form.settings, form.phrases) : null)],
  [
    3,
    (form) => {
      if (!Array.isArray(form.lists) || form.lists.length === 0) return null;
      const ids = new Set();
      for (const list of form.lists) {
        const { id, name, settings, phrases } = list ?? {};
        if (typeof id !== 'string' || id === '' || ids.has(id) || typeof name !== 'string') return null;
        if (!isNamedTexts(settings) || !isTexts(phrases)) return null;
        ids.add(id);
      }
      const lists = form.lists.map(({ id, name, settings, phrases }) => ({ id, name, settings, phrases }));
      return { lists, current: form.current };
    },
  ],
]);

// A stored form's {lists, current}, each list's settings texts in the
// table's order, or null when the text is not one. A setting the form lacks
// (one added since it was saved) takes its initial value; one the engine no
// longer has is dropped.
function parseForm(text) {
  try {
    const form = JSON.parse(text);
    const read = form && typeof form === 'object' ? FORM_READERS.get(form.version) : undefined;
    const got = read ? read(form) : null;
    if (got) {
      const lists = got.lists.map((list) => ({
        ...list,
        settings: state.rules.map(({ name, initial }) =>
          Object.hasOwn(list.settings, name) ? list.settings[name] : String(initial),
        ),
      }));
      const current = lists.some((list) => list.id === got.current) ? got.current : lists[0].id;
      return { lists, current };
    }
  } catch {
    // Not JSON: not a form.
  }
  return null;
}

// A stored form's list in use.
const inUse = (form) => form.lists.find((list) => list.id === form.current);

const formText = () =>
  JSON.stringify({
    version: FORM_VERSION,
    current: state.listId,
    lists: listsNow().map(({ id, name, settings, phrases }) => ({
      id,
      name,
      settings: Object.fromEntries(state.rules.map((rule, i) => [rule.name, settings[i]])),
      phrases,
    })),
  });

// Every change of the form comes here (or to fillForm). One that cannot be
// stored stays on the page, the visitor told, and the next change tries again.
export function saveForm() {
  hush('form');
  if (!state.storing && state.aside) setAside(state.aside.text, state.aside.done);
  // (All the keys for set-aside data taken counts as full.)
  if (!state.storing) return unsaved(refusal ?? 'full');
  const text = formText();
  if (!writeStored(STORAGE_KEY, text)) return unsaved(refusal);
  state.stored = text;
  if (state.unsaved) {
    unsaved(null);
    say('ストレージに空きができたので、リストと設定を保存しました。', 'form');
  }
}

// The notice for a form not stored, and why; null: stored again.
function unsaved(why) {
  state.unsaved = why;
  if (!why) return notify(ui.noticeUnsaved, '');
  const lost = 'このまま閉じると、ここで入力したものは消えます。';
  if (why === 'off') {
    return notify(
      ui.noticeUnsaved,
      `このブラウザではローカルストレージが使えないので、リストと設定を保存できていません。${lost}リストはファイルに保存できます。`,
    );
  }
  // The page's own copies may be what fills it.
  const own = Array.from({ length: storageLength() }, (_, i) => storageKey(i))
    .filter((key) => key !== null && key.startsWith(STORAGE_KEY + '.'))
    .sort();
  notify(
    ui.noticeUnsaved,
    `このブラウザのローカルストレージがいっぱいで、リストと設定を保存できていません。${lost}` +
      'リストをファイルに保存するか、ストレージに空きを作ってください（次の変更で保存し直します）。' +
      (own.length > 0 ? `このページが残したデータ（${own.join('、')}）も場所をとっています。` : ''),
  );
}

function storageLength() {
  try {
    return localStorage.length;
  } catch {
    return 0;
  }
}
function storageKey(i) {
  try {
    return localStorage.key(i);
  } catch {
    return null;
  }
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

// The stored form's list in use, or null for the defaults (the first list
// alone); unreadable data is kept aside and the visitor told, and while it
// cannot be kept nothing is saved over it.
export function loadForm() {
  state.lists = [firstList(state.defaults.settings.map(String), state.defaults.phrases)];
  state.listId = state.lists[0].id;
  const text = readStored(STORAGE_KEY);
  if (text === null) return null;
  const form = parseForm(text);
  if (form) {
    state.stored = text;
    state.lists = form.lists;
    state.listId = form.current;
    return inUse(form);
  }
  setAside(text, '初期設定で開きました');
  return null;
}

// Stored data this page cannot read, about to be saved over: kept under a
// key of its own first, or, where there is no room, nothing is saved.
function setAside(text, done) {
  const key = keepUnreadable(text);
  state.storing = key !== null;
  state.aside = key === null ? { text, done } : null;
  notify(
    ui.noticeStorage,
    key !== null
      ? `保存されていたリストと設定が読めなかったので${done}。読めなかったデータはこのブラウザのローカルストレージの ${key} に残してあります。`
      : `保存されていたリストと設定が読めず、別に残す場所もないので${done}。残せるようになるまで、このページは何も保存しません。`,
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
  renderSwitcher();
  settingsTaken();
}

// Another tab's lists taken up, the list in use kept while it is there.
function takeForm(lists, current) {
  const { list, went } = takeLists(lists, current);
  fillForm(list.settings, list.phrases);
  if (went !== null) {
    say(`このタブのリスト「${went}」は別のタブで削除されたので、「${list.name}」にしました。`, 'form', {
      offerUndo: true,
    });
  }
}

// Another tab saved since this one last read or wrote: take its form first,
// so that nothing added there is lost here. True when the form changed.
export function takeOtherTabsForm() {
  if (!state.storing) return false;
  const text = readStored(STORAGE_KEY);
  if (text === null || text === state.stored) return false;
  const form = parseForm(text);
  const previous = state.stored;
  state.stored = text;
  // Another tab (of a later page, say) saved what this one cannot read.
  if (!form) {
    setAside(text, 'このページのリストと設定のままにしました');
    return false;
  }
  // Changes here that storage could not keep are joined with it, not lost.
  if (state.unsaved) joinWith(previous, form);
  else takeForm(form.lists, form.current);
  return true;
}

// Tabs do not share storage at once: a tab may save before another's save
// has reached it, and over it. So another tab's save not made over this
// tab's last form keeps what this tab has that it lacks, and the two together
// are saved again.
function takeOtherTabsSave(base, text) {
  if (!state.storing || text === null || text === state.stored) return;
  const theirs = parseForm(text);
  // Made over this tab's last form, which holds all this tab has (not so
  // while storage could not keep a change here).
  const over = base === state.stored && !state.unsaved;
  state.stored = text;
  if (!theirs) {
    setAside(text, 'このページのリストと設定のままにしました');
    return;
  }
  if (over) {
    takeForm(theirs.lists, theirs.current);
    return;
  }
  // This tab may not have seen the form that save replaced: the two are
  // joined list by list, so that nothing either added is lost (joinLists).
  joinWith(base, theirs);
  if (formText() !== text) saveForm();
}

// This tab's lists joined with another tab's save `theirs`, made over `base`
// (the stored text it replaced).
function joinWith(base, theirs) {
  const lists = joinLists({
    base: parseForm(base)?.lists ?? null,
    ours: listsNow(),
    theirs: theirs.lists,
    deletedHere,
  });
  takeForm(lists, theirs.current);
}

addEventListener('storage', (event) => {
  if (event.key === STORAGE_KEY) takeOtherTabsSave(event.oldValue, event.newValue);
  if (event.key === OWN_KEY) showOwnForm();
  // Another tab made room: the form not stored yet is, now.
  if (state.unsaved && event.key !== STORAGE_KEY && event.newValue === null) saveForm();
});

ui.defaults.addEventListener('click', () => {
  takeOtherTabsForm();
  changeWholeForm(ui.defaults.textContent, () => {
    fillForm(state.defaults.settings.map(String), state.defaults.phrases);
    ui.input.value = '';
  });
  saveForm();
  say('初期設定に戻しました。', 'form', { offerUndo: true });
});

// A line above the form; empty text hides it.
function notify(line, text) {
  // The same line again is not read out again.
  const span = line.querySelector('span');
  if (span.textContent !== text) span.textContent = text;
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
  takeOtherTabsForm();
  // The visitor's own form is kept (the first one, if links were taken before).
  if (parseForm(readStored(OWN_KEY)) === null) {
    if (!writeStored(OWN_KEY, formText())) state.own = formText();
  }
  changeWholeForm(ui.takeLinkForm.textContent, () => fillForm(linkedSettings(state.linked), state.linked.phrases));
  saveForm();
  notify(ui.noticeLink, '');
  showOwnForm();
  say('リンクのリストと設定にしました。', 'form');
});

// The list that was in use when the link's was taken up.
function ownForm() {
  const own = parseForm(readStored(OWN_KEY)) ?? (state.own ? parseForm(state.own) : null);
  return own && inUse(own);
}

export function showOwnForm() {
  notify(ui.noticeOwn, ownForm() ? 'リンクのリストと設定にする前の、自分のリストと設定を残してあります。' : '');
}

ui.bringOwnBack.addEventListener('click', () => {
  takeOtherTabsForm();
  const own = ownForm();
  // Its room first: on a full storage the form it becomes may then fit.
  dropStored(OWN_KEY);
  state.own = null;
  if (own) {
    changeWholeForm(ui.bringOwnBack.textContent, () => fillForm(own.settings, own.phrases));
    saveForm();
    say('自分のリストと設定に戻しました。', 'form');
  }
  showOwnForm();
});
