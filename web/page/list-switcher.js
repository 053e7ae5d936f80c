// The list switcher: several lists by name, one in use. The list in use is
// the form (its settings in the number boxes, its phrases in the list box);
// the others wait in state.lists as last left. Making, renaming, switching
// to and deleting a list are each a step of undo, so that a step undone
// always finds the list it was made in: undo goes back over a switch to
// the list before it, rather than undoing an addition in a list not shown.
import { ui } from './elements.js';
import { renderList } from './list-box.js';
import { FIRST_LIST_ID, defaultListName, listNameProblem, newListId, newListName } from './lists.js';
import { state } from './state.js';
import { recordStep, settingsTaken, whenTravelled } from './undo.js';
import { say } from './warning.js';

// Lists deleted in this tab: another tab's save that still holds one as it
// was does not bring it back.
export const deletedHere = new Set();

// What a change ends with (the form saved) and what comes before it (another
// tab's save taken up): the entry's, set at start-up.
let save = () => {};
let takeOthers = () => false;

const boxValues = () => ui.settings.map((box) => box.value);

// Every list, the one in use as the form holds it now.
export const listsNow = () =>
  state.lists.map((list) =>
    list.id === state.listId ? { ...list, settings: boxValues(), phrases: [...state.phrases] } : list,
  );

export const firstList = (settings, phrases) => ({ id: FIRST_LIST_ID, name: defaultListName(1), settings, phrases });

const listOf = (id) => state.lists.find((list) => list.id === id);

export function renderSwitcher() {
  const options = document.createDocumentFragment();
  for (const list of state.lists) {
    const option = document.createElement('option');
    option.value = list.id;
    option.textContent = list.name; // always text, never markup
    options.append(option);
  }
  ui.listSelect.replaceChildren(options);
  ui.listSelect.value = state.listId;
  ui.deleteList.disabled = state.lists.length < 2;
}

// The form shows list `id`, after keeping what it held in its own list.
function useList(id) {
  const list = listOf(id);
  if (!list) return false;
  state.lists = listsNow();
  state.listId = id;
  ui.settings.forEach((box, i) => {
    box.value = list.settings[i];
  });
  state.phrases = [...list.phrases];
  state.selected = -1;
  renderList();
  settingsTaken();
  renderSwitcher();
  return true;
}

// List `id` taken out, the form showing its neighbour if it was in use;
// what puts it back, or null when it cannot go (gone, or the last list).
function takeOut(id) {
  const lists = listsNow();
  const at = lists.findIndex((list) => list.id === id);
  if (at < 0 || lists.length < 2) return null;
  const inUse = id === state.listId;
  if (inUse) useList((lists[at + 1] ?? lists[at - 1]).id);
  state.lists = state.lists.filter((list) => list.id !== id);
  deletedHere.add(id);
  renderSwitcher();
  return { list: lists[at], at, inUse };
}

function putBack(gone) {
  if (!gone || listOf(gone.list.id)) return;
  state.lists.splice(Math.min(gone.at, state.lists.length), 0, gone.list);
  deletedHere.delete(gone.list.id);
  if (gone.inUse) useList(gone.list.id);
  else renderSwitcher();
}

// The lists as another tab's save left them: the list in use stays in use
// while it is there. Each list that went is a step here, so that undo
// brings it back (and finds the list each earlier step was made in). The
// list now in use, and the name of the one that was if it went.
export function takeLists(lists, stored) {
  const before = listsNow();
  const ids = new Set(lists.map((list) => list.id));
  let went = null;
  before.forEach((list, at) => {
    if (ids.has(list.id)) return;
    const gone = { list, at, inUse: list.id === state.listId };
    if (gone.inUse) went = list.name;
    recordStep(
      '別のタブでのリストの削除',
      () => putBack(gone),
      () => takeOut(list.id),
      list.phrases.length,
    );
  });
  state.lists = lists;
  if (!ids.has(state.listId)) {
    state.listId = ids.has(stored) ? stored : lists[0].id;
    state.selected = -1;
    // A name being typed was the other list's.
    ui.listChoice.hidden = false;
    ui.listButtons.hidden = false;
    ui.listRename.hidden = true;
    showNameProblem('');
  }
  return { list: listOf(state.listId), went };
}

function switchTo(id) {
  takeOthers();
  const from = state.listId;
  if (id !== from && listOf(id)) {
    recordStep(
      'リストの切り替え',
      () => useList(from),
      () => useList(id),
    );
    useList(id);
    save();
  }
  renderSwitcher();
}

function makeList() {
  takeOthers();
  const from = state.listId;
  const list = {
    id: newListId(state.lists),
    name: newListName(state.lists),
    settings: state.rules.map((rule) => String(rule.initial)),
    phrases: [],
  };
  const made = { list, at: state.lists.findIndex((l) => l.id === from) + 1, inUse: true };
  let undone = null;
  recordStep(
    '新しいリスト',
    () => {
      if (state.listId === list.id) useList(from);
      undone = takeOut(list.id);
      if (undone) undone.inUse = true;
    },
    () => putBack(undone),
  );
  putBack(made);
  save();
  say(`新しいリスト「${list.name}」を作りました。`, 'form');
}

function deleteList() {
  takeOthers();
  const id = state.listId;
  if (state.lists.length < 2) return;
  let gone = null;
  recordStep(
    'リストの削除',
    () => putBack(gone),
    () => (gone = takeOut(id)),
    state.phrases.length,
  );
  gone = takeOut(id);
  save();
  // The button goes when one list is left: the focus stays in the switcher.
  if (ui.deleteList.disabled) ui.listSelect.focus();
  say(`リスト「${gone.list.name}」を削除しました。`, 'form', { offerUndo: true });
}

function setName(id, name) {
  state.lists = state.lists.map((list) => (list.id === id ? { ...list, name } : list));
  renderSwitcher();
}

// The name box stands in for the list's choice while a name is typed.
function showRename(on) {
  ui.listChoice.hidden = on;
  ui.listRename.hidden = !on;
  ui.listButtons.hidden = on;
  showNameProblem('');
  if (on) {
    ui.listName.value = listOf(state.listId)?.name ?? '';
    ui.listName.focus();
    ui.listName.select();
  } else {
    ui.renameList.focus();
  }
}

function showNameProblem(problem) {
  ui.listNameHint.textContent = problem;
  ui.listNameHint.hidden = problem === '';
  if (problem) ui.listName.setAttribute('aria-invalid', 'true');
  else ui.listName.removeAttribute('aria-invalid');
}

function rename() {
  takeOthers();
  const name = ui.listName.value;
  const problem = listNameProblem(name, state.lists, state.listId);
  if (problem) {
    showNameProblem(problem);
    ui.listName.focus();
    return;
  }
  const id = state.listId;
  const before = listOf(id).name;
  showRename(false);
  if (name === before) return;
  recordStep(
    'リストの名前の変更',
    () => setName(id, before),
    () => setName(id, name),
  );
  setName(id, name);
  save();
  say(`リストの名前を「${name}」にしました。`, 'form');
}

// onChange: what every change ends with (saving the form); takeOtherTabs:
// another tab's save taken up before a change.
export function installListSwitcher(onChange, takeOtherTabs) {
  save = onChange;
  takeOthers = takeOtherTabs;
  ui.listSelect.addEventListener('change', () => switchTo(ui.listSelect.value));
  ui.newList.addEventListener('click', makeList);
  ui.deleteList.addEventListener('click', deleteList);
  ui.renameList.addEventListener('click', () => showRename(true));
  // An undo or redo may change the list in use: a name being typed was for another.
  whenTravelled(() => {
    if (!ui.listRename.hidden) showRename(false);
  });
  ui.listNameOk.addEventListener('click', rename);
  ui.listNameCancel.addEventListener('click', () => showRename(false));
  ui.listName.addEventListener('input', () => showNameProblem(''));
  ui.listName.addEventListener('keydown', (event) => {
    if (event.isComposing || event.keyCode === 229) return;
    if (event.key === 'Enter') rename();
    else if (event.key === 'Escape') showRename(false);
    else return;
    event.preventDefault();
  });
}
