// Several lists, by name: each list {id, name, settings: [texts in the
// table's order], phrases}. Its id never changes, so that two tabs' saves
// are joined list by list whatever either did to the names. Nothing here
// touches the page: the tests run it under Node too.

// The list a form of version 1 or 2 held, and the one a first visit opens:
// the same id in every tab, so that two tabs that took it up hold one list.
export const FIRST_LIST_ID = '1';
export const MAX_LIST_NAME = 40;

export const defaultListName = (n) => `リスト ${n}`;

// A new list's name: 「リスト n」, n one past the count, or the next one free.
export function newListName(lists) {
  for (let n = lists.length + 1; ; ++n) {
    const name = defaultListName(n);
    if (!lists.some((list) => list.name === name)) return name;
  }
}

export function newListId(lists) {
  for (;;) {
    const id = [...crypto.getRandomValues(new Uint8Array(6))].map((b) => b.toString(16).padStart(2, '0')).join('');
    if (!lists.some((list) => list.id === id)) return id;
  }
}

// Why `name` cannot name the list `id` among `lists`, or '' when it can.
export function listNameProblem(name, lists, id) {
  if (name.trim() === '') return 'リストの名前が空です。名前を入れてください。';
  const length = [...name].length;
  if (length > MAX_LIST_NAME) return `リストの名前は ${MAX_LIST_NAME} 文字までです（今は ${length} 文字）。`;
  if (lists.some((list) => list.id !== id && list.name === name)) {
    return `「${name}」という名前のリストはもうあります。別の名前にしてください。`;
  }
  return '';
}

const equalTexts = (a, b) => a.length === b.length && a.every((t, i) => t === b[i]);
const unchangedList = (a, b) =>
  a.name === b.name && equalTexts(a.settings, b.settings) && equalTexts(a.phrases, b.phrases);

// The items of `list` beyond those of `other`, each counted as often as it occurs.
export function missing(list, other) {
  const left = new Map();
  for (const p of other) left.set(p, (left.get(p) ?? 0) + 1);
  return list.filter((p) => {
    const n = left.get(p) ?? 0;
    if (n > 0) left.set(p, n - 1);
    return n === 0;
  });
}

// Another tab's save (`theirs`), made over `base` (the lists as that tab
// had them, null when not known), joined with this tab's lists (`ours`),
// which that tab may not have seen. What either tab added is kept:
// - a list in both: their phrases and, before them, ours they lack (added
//   here, or taken back there: not known, and an addition must not be
//   lost); a setting or the name as changed here since `base`, else theirs;
// - a list only theirs: kept, unless deleted here (`deletedHere`, ids) and
//   not changed there since `base`;
// - a list only ours: kept in its place, unless `base` held it as it is
//   here (deleted there, with nothing here that it lacks).
// A name met twice (two lists made at once) gets the next free 「（n）」 in
// the list this tab made.
export function joinLists({ base, ours, theirs, deletedHere = new Set() }) {
  const baseById = new Map((base ?? []).map((list) => [list.id, list]));
  const oursById = new Map(ours.map((list) => [list.id, list]));
  const theirIds = new Set(theirs.map((list) => list.id));
  const joined = [];
  for (const their of theirs) {
    const was = baseById.get(their.id);
    const our = oursById.get(their.id);
    if (!our) {
      if (!(deletedHere.has(their.id) && was && unchangedList(their, was))) joined.push(their);
      continue;
    }
    const from = was ?? our;
    joined.push({
      id: their.id,
      name: our.name !== from.name ? our.name : their.name,
      settings: our.settings.map((t, i) => (t !== from.settings[i] ? t : their.settings[i])),
      phrases: [...missing(our.phrases, their.phrases), ...their.phrases],
    });
  }
  ours.forEach((our, i) => {
    if (theirIds.has(our.id)) return;
    const was = baseById.get(our.id);
    if (was && unchangedList(our, was)) return;
    // After the nearest list before it here that the join holds.
    let at = 0;
    for (let j = i - 1; j >= 0 && at === 0; --j) at = joined.findIndex((list) => list.id === ours[j].id) + 1;
    joined.splice(at, 0, our);
  });
  // Each tab deleted all the lists the other kept: both tabs' lists stay, in
  // the order of their ids, so that both tabs come to the same lists and
  // nothing is lost.
  if (joined.length === 0) {
    const both = new Map([...ours, ...theirs].map((list) => [list.id, list]));
    return uniqueNames(
      [...both.values()].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0)),
      theirIds,
    );
  }
  return uniqueNames(joined, theirIds);
}

// The lists of `first` (ids) keep their names first: a list named as one
// of theirs is the one numbered.
function uniqueNames(lists, first) {
  const seen = new Set();
  const names = new Map();
  for (const taken of [true, false]) {
    for (const list of lists.filter((l) => first.has(l.id) === taken)) {
      let name = list.name;
      for (let n = 2; seen.has(name); ++n) name = `${list.name}（${n}）`;
      seen.add(name);
      names.set(list.id, name);
    }
  }
  return lists.map((list) => (names.get(list.id) === list.name ? list : { ...list, name: names.get(list.id) }));
}
