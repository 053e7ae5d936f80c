// The list box: the phrases as options, one selected, the mouse, touch and
// keys of the dialog's list. What taking an item back does is the caller's.
import { ui } from './elements.js';
import { state } from './state.js';

const DOUBLE_TAP_MS = 400;

export function renderList() {
  // One fragment, not one argument per item: a link's list may hold far more
  // items than a call takes arguments.
  const items = document.createDocumentFragment();
  state.phrases.forEach((phrase, i) => {
    const li = document.createElement('li');
    li.id = 'phrase-' + i;
    li.setAttribute('role', 'option');
    li.setAttribute('aria-selected', i === state.selected ? 'true' : 'false');
    li.textContent = phrase; // always text, never markup
    items.append(li);
  });
  ui.list.replaceChildren(items);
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
  state.selected = state.phrases.length === 0 ? -1 : Math.max(0, Math.min(state.phrases.length - 1, index));
  updateSelection(options);
}

function itemIndex(target) {
  const li = target instanceof Element ? target.closest('li[role="option"]') : null;
  return li && li.parentElement === ui.list ? Array.prototype.indexOf.call(ui.list.children, li) : -1;
}

// takeBack(index): a double-click, a double tap or Enter on an item.
export function installListBox(takeBack) {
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
