// The system's share sheet, where the browser offers one: the dive's text,
// with its picture where the sheet takes files.

export const hasShareSheet = () => typeof navigator.share === 'function';

const takesPng = (name) =>
  typeof navigator.canShare === 'function' &&
  navigator.canShare({ files: [new File([], name, { type: 'image/png' })] });

// makePng is called only where the sheet takes files. Resolves false when the
// user closed the sheet without sharing.
export async function shareDive(text, makePng, name) {
  const data = { text };
  if (takesPng(name)) data.files = [new File([makePng()], name, { type: 'image/png' })];
  try {
    await navigator.share(data);
    return true;
  } catch (error) {
    if (error && error.name === 'AbortError') return false;
    throw error;
  }
}
