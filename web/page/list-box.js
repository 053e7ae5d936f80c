// The list box: the phrases as options, one selected, the mouse, touch and
// keys of the dialog's list. What taking an item back does is the caller's.
//
// A list may hold hundreds of thousands of phrases (a link's, a stored
// one), so only the rows in view and OVERSCAN either side of them are in
// the document, each at its place in a box as tall as the whole list, and
// the selected row wherever it is (aria-activedescendant names it). A change
// costs the rows on show, not the list's length.
import { ui } from './elements.js';
import { currentWidth, noteInput, rowNote } from './notes.js';
import { state } from './state.js';

const DOUBLE_TAP_MS = 400;
// Every list a start takes (256 phrases at most) is whole in the document.
const OVERSCAN = 300;
const ROW_ID = 'phrase-';

const rows = new Map(); // index → its row in the document
let shown = { first: 0, end: 0 }; // the run of rows in the document
let marked = -1; // the row marked selected
// The list box's view as last laid out (kept, so that a change lays out
// nothing before it is drawn): where it is scrolled to, how tall it is,
// and a row's height, the style's (taller on a phone), once measured.
const view = { top: 0, height: 0, row: 32, measured: false };

function fillRow(li, index, width) {
  const phrase = state.phrases[index];
  // The text in a box of its own, cut short before the mark.
  const text = li.firstElementChild;
  if (text.textContent !== phrase) text.textContent = phrase; // always text, never markup
  // Its mark is the style's (outside the row's text), its words a screen reader's.
  const note = rowNote(phrase, width);
  if (note) {
    li.dataset.mark = note.mark;
    li.setAttribute('aria-description', note.description);
  } else if (li.dataset.mark !== undefined) {
    delete li.dataset.mark;
    li.removeAttribute('aria-description');
  }
  li.setAttribute('aria-selected', index === state.selected ? 'true' : 'false');
  li.setAttribute('aria-posinset', index + 1);
  li.setAttribute('aria-setsize', state.phrases.length);
}

function makeRow(index, width) {
  const li = document.createElement('li');
  li.id = ROW_ID + index;
  li.setAttribute('role', 'option');
  li.style.setProperty('--i', index); // its place: the style's top
  li.append(document.createElement('span'));
  fillRow(li, index, width);
  return li;
}

// The rows from `first` to `end`, and the selected one, in the document in
// the list's order; with `refresh` (the list changed) each one's text and
// marks written again.
function placeRows(first, end, refresh) {
  const selected = state.selected >= 0 && state.selected < state.phrases.length ? state.selected : -1;
  for (const [i, li] of rows) {
    if ((i < first || i >= end) && i !== selected) {
      li.remove();
      rows.delete(i);
    }
  }
  const indices = [];
  if (selected >= 0 && selected < first) indices.push(selected);
  for (let i = first; i < end; ++i) indices.push(i);
  if (selected >= end) indices.push(selected);
  // A row kept stays the same element where it is (the one under the
  // pointer between a double-click's two presses, say); new ones go between.
  let next = ui.list.firstElementChild;
  const width = currentWidth();
  for (const i of indices) {
    const li = rows.get(i);
    if (li) {
      if (refresh) fillRow(li, i, width);
      next = li.nextElementSibling;
    } else {
      const row = makeRow(i, width);
      ui.list.insertBefore(row, next);
      rows.set(i, row);
    }
  }
  shown = { first, end };
  marked = selected;
}

// Brings the rows around the view into the document, once the view nears
// the end of those there; with `refresh` (the list changed) every row on
// show is written again.
function draw(refresh = false) {
  const n = state.phrases.length;
  // (Unrounded: over a long list a fraction of a pixel a row adds up.)
  const height = view.measured ? 0 : (ui.list.firstElementChild?.getBoundingClientRect().height ?? 0);
  if (height > 0) Object.assign(view, { row: height, measured: true });
  // A list made shorter scrolls back as far as its new end, as the browser
  // will once it lays it out.
  view.top = Math.min(view.top, Math.max(0, n * view.row - view.height));
  const a = Math.floor(view.top / view.row);
  const b = Math.ceil((view.top + view.height) / view.row);
  const covered = shown.first <= Math.max(0, a - OVERSCAN / 2) && shown.end >= Math.min(n, b + OVERSCAN / 2);
  if (refresh) {
    // After the rows, room for all of them (the style's).
    ui.list.style.setProperty('--row-count', n);
  } else if (covered && marked === state.selected) {
    return;
  }
  placeRows(Math.max(0, a - OVERSCAN), Math.min(n, b + OVERSCAN), refresh);
}

// Scrolled, shown at last or laid out anew: the view read where the browser
// has just laid it out.
function viewChanged({ resized = false } = {}) {
  view.top = ui.list.scrollTop;
  view.height = ui.list.clientHeight;
  if (resized) view.measured = false;
  draw();
}

// Every change of the form ends here: the rows, and the input box's note
// (its text, or the width it is measured against, may have changed too).
export function renderList() {
  draw(true);
  updateSelection();
  noteInput();
}

function updateSelection({ scroll = true } = {}) {
  if (marked !== state.selected) {
    rows.get(marked)?.setAttribute('aria-selected', 'false');
    draw(); // the selected row in the document
    rows.get(state.selected)?.setAttribute('aria-selected', 'true');
    marked = state.selected;
  }
  const current = rows.get(state.selected);
  if (current) {
    ui.list.setAttribute('aria-activedescendant', current.id);
    if (scroll) {
      current.scrollIntoView({ block: 'nearest' });
      viewChanged(); // the rows around it before the next frame
    }
  } else {
    ui.list.removeAttribute('aria-activedescendant');
  }
}

function select(index, options) {
  state.selected = state.phrases.length === 0 ? -1 : Math.max(0, Math.min(state.phrases.length - 1, index));
  updateSelection(options);
}

function itemIndex(target) {
  const li = target instanceof Element ? target.closest('li[role="option"]') : null;
  return li && li.parentElement === ui.list ? Number(li.id.slice(ROW_ID.length)) : -1;
}

// takeBack(index): a double-click, a double tap or Enter on an item.
export function installListBox(takeBack) {
  ui.list.addEventListener('scroll', () => viewChanged(), { passive: true });
  // Shown at last, or laid out anew (a phone's taller rows).
  new ResizeObserver(() => viewChanged({ resized: true })).observe(ui.list);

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
  // From a double tap to the next press. Not a time: a busy page hears the
  // double-click a browser also reports for the taps stamped with when it
  // got to it, while the taps carry when the finger touched.
  let tappedBack = false;
  ui.list.addEventListener('pointerdown', () => {
    tappedBack = false;
  });
  ui.list.addEventListener('pointerup', (event) => {
    if (event.pointerType !== 'touch') return;
    const index = itemIndex(event.target);
    const now = event.timeStamp;
    if (index >= 0 && index === lastTap.index && now - lastTap.time < DOUBLE_TAP_MS) {
      lastTap = { index: -1, time: 0 };
      tappedBack = true;
      event.preventDefault();
      takeBack(index);
      return;
    }
    lastTap = { index, time: now };
  });

  ui.list.addEventListener('dblclick', (event) => {
    // A browser that also reports the double tap as a double-click: done already.
    if (tappedBack) {
      tappedBack = false;
      return;
    }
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
}
