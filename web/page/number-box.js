// A number box as the dialog's: what is typed is digits only, full-width
// digits (an input method's) becoming their ASCII digits as they arrive;
// what is pasted or dropped stays as it is, for the engine to read as the
// dialog would. A refused character is named in the box's own hint.

const FULL_WIDTH_ZERO = 0xff10;
const asciiDigits = (text) =>
  text.replace(/[０-９]/g, (digit) => String.fromCharCode(digit.charCodeAt(0) - FULL_WIDTH_ZERO + 0x30));
const notDigits = (text) => [...new Set(asciiDigits(text).replace(/[0-9]/g, ''))].join('');

// hint: the line that says why a character did not go in.
export function makeNumberBox(box, hint) {
  const refuse = (characters) => {
    hint.textContent = `「${characters}」は入力できません。数字だけを入力できます。`;
    hint.hidden = false;
  };
  const accept = () => {
    hint.hidden = true;
  };

  // Puts `text` in place of what the box holds from `start` to `end`, as if
  // typed there, and tells the page the box changed.
  const replace = (text, start, end) => {
    box.setRangeText(text, start, end, 'end');
    box.dispatchEvent(new Event('input', { bubbles: true }));
  };

  // What goes in of typed text: its digits, full-width ones as ASCII.
  const typed = (text) => {
    const refused = notDigits(text);
    if (refused !== '') refuse(refused);
    return asciiDigits(text).replace(/[^0-9]/g, '');
  };

  // Typed without an input method (a keyboard's word or a dictation can be
  // several characters at once).
  box.addEventListener('beforeinput', (event) => {
    if (event.inputType !== 'insertText' || event.isComposing || event.data === null) return;
    const digits = typed(event.data);
    if (digits === event.data) return;
    event.preventDefault();
    if (digits !== '') replace(digits, box.selectionStart, box.selectionEnd);
  });

  // Through an input method: its text is left alone while it is being
  // composed, and once it is committed made digits like typed text. Where
  // the text went is known from where the composition began and how much
  // longer the box has become.
  let composition = null;
  box.addEventListener('compositionstart', () => {
    composition = { start: box.selectionStart, kept: box.value.length - (box.selectionEnd - box.selectionStart) };
  });
  const committed = () => {
    if (composition === null) return;
    const { start, kept } = composition;
    composition = null;
    const end = start + box.value.length - kept;
    const text = box.value.slice(start, end);
    const digits = typed(text);
    if (notDigits(text) === '') accept();
    if (digits !== text) replace(digits, start, end);
  };
  box.addEventListener('compositionend', committed);
  // The word on a refused character is for the box being typed in.
  box.addEventListener('blur', accept);
  // Whatever went in ends an earlier refusal's word; some browsers send a
  // composition's last input after compositionend, no longer composing.
  box.addEventListener('input', (event) => {
    if (!(event instanceof InputEvent) || event.isComposing) return;
    if (composition !== null) committed();
    else accept();
  });
}
