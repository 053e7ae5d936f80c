// The warning box, as the dialog's: modal, it takes the focus and gives it
// back where it was. And the status line for what needs no box.
import { ui } from './elements.js';

let returnFocus = null;
let returnSelection = null;

// `detail`: what was wrong, in a line under the warning's own text.
export function warn(message, detail = '') {
  if (!ui.warning.open) {
    returnFocus = document.activeElement ?? document.body;
    returnSelection =
      returnFocus instanceof HTMLInputElement ? [returnFocus.selectionStart, returnFocus.selectionEnd] : null;
    ui.warning.showModal();
  }
  ui.warningText.textContent = message;
  ui.warningDetail.textContent = detail;
  ui.warningDetail.hidden = detail === '';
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

// A line in the status line speaks of what it was said about, the dive on
// show or the form, and goes when that changes (hush), or when another line
// takes its place.
let statusAbout = null;

// `offerUndo`: the line offers 「元に戻す」 for the change it speaks of.
export function say(message, about = 'dive', { offerUndo = false } = {}) {
  ui.status.textContent = message;
  ui.statusUndo.hidden = !offerUndo;
  statusAbout = about;
}

export function hush(about) {
  if (statusAbout !== about) return;
  ui.status.textContent = '';
  ui.statusUndo.hidden = true;
  statusAbout = null;
}
