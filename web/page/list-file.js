// The list to and from a text file: opened by the picker or by dropping the
// file on the page, saved as UTF-8 or Shift-JIS, each as kelpo-dive
// --phrases reads it.
import { ui } from './elements.js';
import { fillForm, saveForm } from './form.js';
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
  const read = readListFile(bytes, { name, engine: state.engine, maxPhrases: state.engine.maxPhrases });
  if (read.refusal) {
    warn(read.refusal); // the list stays as it was
    return;
  }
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
  say(
    written.lost.length > 0
      ? `${written.lost.join(' ')} は Shift-JIS にない文字なので、ファイルでは ? になりました。`
      : `リストを ${ENCODING_NAMES[encoding]} のファイルに保存しました。`,
    'form',
  );
}

// The picker, the drop anywhere on the page and the two saves.
export function installListFile() {
  ui.openList.addEventListener('click', () => ui.listFile.click());
  ui.listFile.addEventListener('change', () => {
    const [file] = ui.listFile.files;
    ui.listFile.value = ''; // the same file again is a change too
    if (file) openListFile(file);
  });

  // A file dropped anywhere on the page opens as the list.
  const carriesFiles = (event) => event.dataTransfer && [...event.dataTransfer.types].includes('Files');
  addEventListener('dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  addEventListener('drop', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    const [file] = event.dataTransfer.files;
    if (file) openListFile(file);
  });

  ui.saveListUtf8.addEventListener('click', () => saveList('utf-8', 'utf8'));
  // The notice's, where storage cannot keep the list.
  ui.saveList.addEventListener('click', () => saveList('utf-8', 'utf8'));
  ui.saveListSjis.addEventListener('click', () => saveList('cp932', 'sjis'));
}
