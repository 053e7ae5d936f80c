// The list to and from a text file: opened by the picker or by dropping the
// file on the page, saved as UTF-8 or Shift-JIS, each as kelpo-dive
// --phrases reads it.
import { ui } from './elements.js';
import { fillForm, saveForm, takeOtherTabsForm } from './form.js';
import { MAX_LIST_FILE_BYTES, readListFile, writeListFile } from './list-text.js';
import { download } from './output.js';
import { state } from './state.js';
import { changeWholeForm } from './undo.js';
import { say, warn } from './warning.js';

const ENCODING_NAMES = { 'utf-8': 'UTF-8', cp932: 'Shift-JIS' };

async function openListFile(file) {
  const name = `「${file.name}」`;
  let bytes;
  try {
    // Never more than a list file may hold, whatever was picked.
    bytes = new Uint8Array(await file.slice(0, MAX_LIST_FILE_BYTES + 1).arrayBuffer());
  } catch (error) {
    warn(`${name} を読めませんでした: ${error.message}`);
    return;
  }
  const read = readListFile(bytes, {
    name,
    size: file.size,
    engine: state.engine,
    maxPhrases: state.engine.maxPhrases,
  });
  if (read.refusal) {
    warn(read.refusal); // the list stays as it was
    return;
  }
  takeOtherTabsForm();
  changeWholeForm(ui.openList.textContent, () =>
    fillForm(
      ui.settings.map((box) => box.value),
      read.phrases,
    ),
  );
  saveForm();
  say(`${name} を開きました（${ENCODING_NAMES[read.encoding]}、${read.phrases.length} 件）。`, 'form', {
    offerUndo: true,
  });
}

function saveList(encoding, suffix) {
  const written = writeListFile(state.phrases, { encoding, engine: state.engine });
  if (written.refusal) {
    warn(written.refusal);
    return;
  }
  download(written.bytes, `kelpo-list-${suffix}.txt`);
  const said = [
    written.lost.length > 0
      ? `${written.lost.join(' ')} は Shift-JIS にない文字なので、ファイルでは ? になりました。`
      : `リストを ${ENCODING_NAMES[encoding]} のファイルに保存しました。`,
  ];
  // Shift-JIS bytes that also read as UTF-8: a reader that guesses, this
  // page too, takes them as UTF-8.
  if (written.readsAsUtf8) {
    said.push(
      'このファイルは UTF-8 としても読めるため、開くと UTF-8 と見なされて別の文字になります。kelpo-dive には --encoding cp932 で渡してください。',
    );
  }
  say(said.join(''), 'form');
}

// A file dropped anywhere on the page opens as the list; one dropped before
// the page is ready waits for it (left to the browser, it would open the
// file in place of the page).
const carriesFiles = (event) => event.dataTransfer && [...event.dataTransfer.types].includes('Files');
let ready = false;
let waiting = null;
addEventListener('dragover', (event) => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
});
addEventListener('drop', (event) => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  const [file] = event.dataTransfer.files;
  if (!file) return;
  if (ready) openListFile(file);
  else waiting = file;
});

// The picker and the two saves, once the engine is in; a file dropped before opens now.
export function installListFile() {
  ui.openList.addEventListener('click', () => ui.listFile.click());
  ui.listFile.addEventListener('change', () => {
    const [file] = ui.listFile.files;
    ui.listFile.value = ''; // the same file again is a change too
    if (file) openListFile(file);
  });
  ui.saveListUtf8.addEventListener('click', () => saveList('utf-8', 'utf8'));
  // The notice's, where storage cannot keep the list.
  ui.saveList.addEventListener('click', () => saveList('utf-8', 'utf8'));
  ui.saveListSjis.addEventListener('click', () => saveList('cp932', 'sjis'));
  ready = true;
  if (waiting) openListFile(waiting);
  waiting = null;
}
