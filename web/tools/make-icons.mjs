// Build-time tool: draws the page's icons from the program icon's text pixel
// map (app/res/kelpo_icon.txt, which make_icon turns into kelpo.ico), so the
// page and kelpo.exe show one design. The largest image of the map is scaled
// up by whole pixels into 2-bit palette PNGs. The deflate stream is our own
// (fixed codes; repeats one byte back or one row up), so the same map gives
// the same bytes with any Node or zlib. The page's build calls iconFiles.
import { crc32 } from '../page/crc32.js';

// The map's pixels: the .ico's palette colours (black 0, white 15, red 9).
const LEGEND = { '.': null, '#': [0x00, 0x00, 0x00], w: [0xff, 0xff, 0xff], r: [0xff, 0x00, 0x00] };
const SYMBOLS = Object.keys(LEGEND);
// A maskable icon's ground: the page's background.
const GROUND = [0xff, 0xff, 0xff];

// What the page's manifest lists: name, size, and whether the design must
// keep inside the maskable safe zone (the middle circle of 80 %).
export const ICONS = [
  { name: 'icon-192.png', size: 192, maskable: false },
  { name: 'icon-512.png', size: 512, maskable: false },
  { name: 'icon-maskable-512.png', size: 512, maskable: true },
];

// The map's images as {size, pixels: rows of legend symbols}, as make_icon
// reads them: outside an image, blank lines and '#' lines are comments.
function readIconMap(text) {
  const lines = text.split(/\r?\n/);
  const images = [];
  for (let i = 0; i < lines.length; ++i) {
    const line = lines[i];
    if (line === '' || line.startsWith('#')) continue;
    const header = /^image (\d+)\s*$/.exec(line);
    if (!header) throw new Error(`line ${i + 1}: expected "image <size>"`);
    const size = Number(header[1]);
    const rows = lines.slice(i + 1, i + 1 + size);
    rows.forEach((row, k) => {
      if (row.length !== size || [...row].some((s) => !SYMBOLS.includes(s))) {
        throw new Error(`line ${i + 2 + k}: expected a row of ${size} pixels of ${SYMBOLS.join(' ')}`);
      }
    });
    if (rows.length !== size) throw new Error(`line ${i + 1}: image ${size} has ${rows.length} rows`);
    images.push({ size, rows });
    i += size;
  }
  if (images.length === 0) throw new Error('no image');
  return images;
}

// ---- PNG -------------------------------------------------------------------

function adler32(bytes) {
  let a = 1;
  let b = 0;
  for (const byte of bytes) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return ((b << 16) | a) >>> 0;
}

class BitWriter {
  bytes = [];
  bit = 0;
  value = 0;

  // `count` bits of `bits`, least significant first.
  put(bits, count) {
    for (let k = 0; k < count; ++k) {
      this.value |= ((bits >>> k) & 1) << this.bit;
      if (++this.bit === 8) this.flush();
    }
  }

  // A Huffman code, most significant bit first.
  code(bits, count) {
    for (let k = count - 1; k >= 0; --k) this.put((bits >>> k) & 1, 1);
  }

  flush() {
    if (this.bit > 0) this.bytes.push(this.value);
    this.bit = 0;
    this.value = 0;
  }
}

const LENGTH_BASE = [
  3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258,
];
const LENGTH_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
const DISTANCE_BASE = [
  1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145,
  8193, 12289, 16385, 24577,
];
const DISTANCE_EXTRA = [
  0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13,
];

// The fixed literal/length codes.
function literal(out, symbol) {
  if (symbol < 144) out.code(0x30 + symbol, 8);
  else if (symbol < 256) out.code(0x190 + symbol - 144, 9);
  else if (symbol < 280) out.code(symbol - 256, 7);
  else out.code(0xc0 + symbol - 280, 8);
}

const lastBelow = (table, value) => table.findLastIndex((base) => base <= value);

// A zlib stream of one fixed-code block; `distances` are the repeats tried.
function deflate(data, distances) {
  const out = new BitWriter();
  out.put(0x78, 8);
  out.put(0x01, 8);
  out.put(1, 1); // the last block
  out.put(1, 2); // fixed codes
  for (let i = 0; i < data.length;) {
    let best = { length: 0, distance: 0 };
    for (const distance of distances) {
      if (distance > i) continue;
      let length = 0;
      while (length < 258 && i + length < data.length && data[i + length] === data[i + length - distance]) ++length;
      if (length > best.length) best = { length, distance };
    }
    if (best.length < 3) {
      literal(out, data[i++]);
      continue;
    }
    const l = lastBelow(LENGTH_BASE, best.length);
    literal(out, 257 + l);
    out.put(best.length - LENGTH_BASE[l], LENGTH_EXTRA[l]);
    const d = lastBelow(DISTANCE_BASE, best.distance);
    out.code(d, 5);
    out.put(best.distance - DISTANCE_BASE[d], DISTANCE_EXTRA[d]);
    i += best.length;
  }
  literal(out, 256);
  out.flush();
  const check = adler32(data);
  out.bytes.push(check >>> 24, (check >>> 16) & 0xff, (check >>> 8) & 0xff, check & 0xff);
  return Uint8Array.from(out.bytes);
}

function chunk(type, body) {
  const bytes = new Uint8Array(12 + body.length);
  const view = new DataView(bytes.buffer);
  view.setUint32(0, body.length);
  for (let k = 0; k < 4; ++k) bytes[4 + k] = type.charCodeAt(k);
  bytes.set(body, 8);
  view.setUint32(8 + body.length, crc32(bytes.subarray(4, 8 + body.length)));
  return bytes;
}

// The image `size` pixels square: the map's design scaled by whole pixels and
// centred, on a transparent ground or, maskable, within the safe zone on the
// page's background.
function iconPng(image, size, maskable) {
  const room = maskable ? (size * 0.8) / Math.SQRT2 : size;
  const scale = Math.floor(room / image.size);
  if (scale < 1) throw new Error(`a ${image.size} px image does not fit ${size} px`);
  const offset = Math.floor((size - image.size * scale) / 2);
  const stride = Math.ceil(size / 4); // 2 bits a pixel
  const data = new Uint8Array(size * (stride + 1));
  for (let y = 0; y < size; ++y) {
    const row = y * (stride + 1) + 1; // filter byte 0: none
    const sy = Math.floor((y - offset) / scale);
    for (let x = 0; x < size; ++x) {
      const sx = Math.floor((x - offset) / scale);
      const inside = y >= offset && sy < image.size && x >= offset && sx < image.size;
      const index = inside ? SYMBOLS.indexOf(image.rows[sy][sx]) : 0;
      data[row + (x >> 2)] |= index << (6 - 2 * (x & 3));
    }
  }
  const header = new Uint8Array(13);
  new DataView(header.buffer).setUint32(0, size);
  new DataView(header.buffer).setUint32(4, size);
  header.set([2, 3, 0, 0, 0], 8); // 2 bits, palette, deflate, no filter choice, not interlaced
  const palette = SYMBOLS.map((s) => LEGEND[s] ?? (maskable ? GROUND : [0, 0, 0])).flat();
  const parts = [
    Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('PLTE', Uint8Array.from(palette)),
  ];
  if (!maskable) parts.push(chunk('tRNS', Uint8Array.from([0]))); // the transparent entry
  parts.push(chunk('IDAT', deflate(data, [1, stride + 1])), chunk('IEND', new Uint8Array(0)));
  const png = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  parts.reduce((at, p) => (png.set(p, at), at + p.length), 0);
  return png;
}

// {name: PNG bytes} for every icon the manifest lists, from the map's text.
export function iconFiles(mapText) {
  const images = readIconMap(mapText);
  const largest = images.reduce((a, b) => (b.size > a.size ? b : a));
  return Object.fromEntries(ICONS.map(({ name, size, maskable }) => [name, iconPng(largest, size, maskable)]));
}

// The tab's icon, which both pages carry inline: the design at its own size.
export const TAB_ICON_SIZE = 32;
export function tabIconPng(mapText) {
  const images = readIconMap(mapText);
  return iconPng(
    images.reduce((a, b) => (b.size > a.size ? b : a)),
    TAB_ICON_SIZE,
    false,
  );
}
