// The dive as a picture that lines up whatever fonts its viewer has: every
// character is drawn into its own cells of one fixed width, a character of
// one code page 932 byte in one cell, of two bytes (a lead byte) in two.

// At one pixel per unit: the dive box's 16 px face on 18 px lines, a half cell
// half the face wide. The picture is drawn at twice that.
export const PICTURE_CELL = { width: 8, height: 18, font: 16, margin: 8 };
export const PICTURE_SCALE = 2;
// The dive box's faces (kelpo.css).
const PICTURE_FACES = '"MS PGothic", "Monapo", "IPAPGothic", "Hiragino Kaku Gothic ProN", "Meiryo", sans-serif';

const isLeadByte = (b) => (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
// Made at the first picture: start-up needs none.
let sjisDecoder = null;

// The rows of a code page 932 text (CR LF lines), each a list of
// {column, cells, text}; spaces, half- and full-width, take cells and no entry.
export function pictureCells(bytes) {
  const rows = [[]];
  let columns = 0;
  let column = 0;
  for (let i = 0; i < bytes.length;) {
    const b = bytes[i];
    if (b === 0x0d || b === 0x0a) {
      i += b === 0x0d && bytes[i + 1] === 0x0a ? 2 : 1;
      rows.push([]);
      column = 0;
      continue;
    }
    const size = isLeadByte(b) && i + 1 < bytes.length && bytes[i + 1] !== 0x0d && bytes[i + 1] !== 0x0a ? 2 : 1;
    const blank = b === 0x20 || (size === 2 && b === 0x81 && bytes[i + 1] === 0x40);
    if (!blank) {
      rows[rows.length - 1].push({
        column,
        cells: size,
        text: (sjisDecoder ??= new TextDecoder('shift_jis')).decode(bytes.subarray(i, i + size)),
      });
    }
    column += size;
    columns = Math.max(columns, column);
    i += size;
  }
  // A text ending in a line break has no row after it.
  if (rows.length > 1 && rows[rows.length - 1].length === 0 && bytes.length > 0 && bytes[bytes.length - 1] === 0x0a)
    rows.pop();
  return { rows, columns };
}

// A canvas with the dive drawn black on white, at `scale` pixels per unit.
export function drawPicture(bytes, scale = PICTURE_SCALE) {
  const { rows, columns } = pictureCells(bytes);
  const cell = { width: PICTURE_CELL.width * scale, height: PICTURE_CELL.height * scale };
  const margin = PICTURE_CELL.margin * scale;
  const canvas = document.createElement('canvas');
  canvas.width = columns * cell.width + 2 * margin;
  canvas.height = rows.length * cell.height + 2 * margin;
  const g = canvas.getContext('2d');
  g.fillStyle = '#ffffff';
  g.fillRect(0, 0, canvas.width, canvas.height);
  g.fillStyle = '#000000';
  g.font = `${PICTURE_CELL.font * scale}px ${PICTURE_FACES}`;
  g.textBaseline = 'middle';
  g.textAlign = 'left';
  rows.forEach((row, y) => {
    const top = margin + y * cell.height;
    for (const { column, cells, text } of row) {
      const left = margin + column * cell.width;
      const room = cells * cell.width;
      const advance = g.measureText(text).width;
      // Wider than its cells: squeezed in; narrower: centred. Clipped to its
      // cells, so no glyph reaches into its neighbour's.
      const squeeze = advance > room ? room / advance : 1;
      g.save();
      g.beginPath();
      g.rect(left, top, room, cell.height);
      g.clip();
      g.translate(left + (room - advance * squeeze) / 2, top + cell.height / 2);
      g.scale(squeeze, 1);
      g.fillText(text, 0, 0);
      g.restore();
    }
  });
  return canvas;
}

// The picture as PNG bytes, made at once (the share sheet wants to be called
// while the click that asked for it still counts).
export function picturePng(bytes, scale = PICTURE_SCALE) {
  const url = drawPicture(bytes, scale).toDataURL('image/png');
  return Uint8Array.from(atob(url.slice(url.indexOf(',') + 1)), (c) => c.charCodeAt(0));
}
