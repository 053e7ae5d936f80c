// The link to the dive on show and the kelpo-dive command that prints it.
import { ui } from './elements.js';
import { MAX_LINK_LENGTH, commandLine, encodeHistory, needsDollarQuotes } from './history.js';
import { copyText } from './output.js';
import { state } from './state.js';
import { say } from './warning.js';

function pageAddress() {
  return location.href.split('#')[0];
}

// Busy while the link is being packed, so a reader can wait for this dive's.
export async function updateShare() {
  const serial = ++state.linkSerial;
  const starts = state.starts.slice(0, state.shown);
  ui.share.setAttribute('aria-busy', 'true');
  const fragment = await encodeHistory(starts);
  if (serial !== state.linkSerial) return; // a newer start came in between
  ui.share.removeAttribute('aria-busy');
  const address = pageAddress() + '#' + fragment;
  const fits = address.length <= MAX_LINK_LENGTH;
  ui.link.hidden = !fits;
  ui.copyLink.hidden = !fits;
  ui.linkRefused.hidden = fits;
  // A page opened from disk makes links to that file, which only this
  // device has.
  ui.linkHereOnly.hidden = !fits || location.protocol !== 'file:';
  if (!ui.linkHereOnly.hidden) {
    const file = decodeURIComponent(location.pathname.split('/').pop());
    ui.linkHereOnly.textContent = `このリンクはこの端末のファイル ${file} を開くので、この端末でしか開けません。`;
  }
  if (fits) {
    ui.link.href = address;
  } else {
    ui.link.removeAttribute('href');
    ui.linkRefused.textContent =
      `このダイブのリンクは ${address.length.toLocaleString('ja-JP')} 文字になり、` +
      `ブラウザが受け付ける ${MAX_LINK_LENGTH.toLocaleString('ja-JP')} 文字を超えるので作れません。` +
      'ページを開き直すとダイブの履歴が短くなります。';
  }
  const command = commandLine(starts, state.rules, state.defaults.phrases);
  ui.commandBox.hidden = command === null;
  if (command !== null) {
    ui.command.value = command;
    const [first] = starts;
    const notes = [];
    if (starts.length > 1) notes.push(`${starts.length} 回分のダイブを空行で区切って出し、最後がこのダイブです。`);
    if (needsDollarQuotes([...state.rules.map((rule) => first[rule.name]), ...first.phrases])) {
      notes.push(
        "改行などの制御文字は $'…' の中に書いてあります（bash、zsh、ksh で動きます。Debian の sh（dash 0.5.12）では動きません）。",
      );
    }
    ui.commandNote.textContent = notes.join('');
    ui.commandNote.hidden = notes.length === 0;
  }
  ui.share.hidden = false;
}

ui.copyLink.addEventListener('click', async () => {
  say((await copyText(ui.link.href)) ? 'リンクをコピーしました。' : 'コピーできませんでした。');
});

ui.command.addEventListener('focus', () => ui.command.select());
