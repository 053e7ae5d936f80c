// A strict PNG reader for the tests: every chunk's CRC checked, the image
// data inflated by Node's zlib and unfiltered, the pixels returned as RGBA.
// Reads what the page and the icon tool write: RGB(A) at 8 bits, palettes at
// 1 to 8 bits, not interlaced.
import { inflateSync } from 'node:zlib';
import { crc32 } from '../../web/page/crc32.js';

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

// {width, height, colourType, depth, chunks: [type...], pixel(x, y) -> [r, g, b, a]}
export function readPng(input) {
  const bytes = Buffer.from(input);
  if (!bytes.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG signature');
  const chunks = [];
  let header = null;
  let palette = null;
  let alphas = null;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (crc32(bytes.subarray(at + 4, at + 8 + length)) !== bytes.readUInt32BE(at + 8 + length)) {
      throw new Error(`bad CRC in ${type}`);
    }
    chunks.push(type);
    if (type === 'IHDR') {
      header = {
        width: body.readUInt32BE(0),
        height: body.readUInt32BE(4),
        depth: body[8],
        colourType: body[9],
        interlace: body[12],
      };
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'tRNS') {
      alphas = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
    if (type === 'IEND' && at !== bytes.length) throw new Error('bytes after IEND');
  }
  if (chunks[0] !== 'IHDR' || chunks.at(-1) !== 'IEND') throw new Error(`chunks ${chunks}`);
  const { width, height, depth, colourType, interlace } = header;
  if (interlace !== 0) throw new Error('interlaced');
  const channels = { 2: 3, 3: 1, 6: 4 }[colourType];
  if (!channels || (colourType !== 3 && depth !== 8)) throw new Error(`colour type ${colourType} depth ${depth}`);
  const bitsPerPixel = channels * depth;
  const stride = Math.ceil((width * bitsPerPixel) / 8);
  const step = Math.max(1, bitsPerPixel / 8);
  const raw = inflateSync(Buffer.concat(data));
  if (raw.length !== height * (stride + 1)) throw new Error(`image data of ${raw.length} bytes`);
  const rows = [];
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= step ? row[i - step] : 0;
      const b = previous[i];
      const c = i >= step ? previous[i - step] : 0;
      const p = a + b - c;
      const paeth =
        Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c)
          ? a
          : Math.abs(p - b) <= Math.abs(p - c)
            ? b
            : c;
      const add = [0, a, b, (a + b) >> 1, paeth][filter];
      if (add === undefined) throw new Error(`filter ${filter} in row ${y}`);
      row[i] = (row[i] + add) & 0xff;
    }
    rows.push(row);
    previous = row;
  }
  const pixel = (x, y) => {
    const row = rows[y];
    if (colourType === 3) {
      const bit = x * depth;
      const index = (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
      if (!palette || index * 3 >= palette.length) throw new Error(`palette index ${index}`);
      return [
        palette[index * 3],
        palette[index * 3 + 1],
        palette[index * 3 + 2],
        alphas && index < alphas.length ? alphas[index] : 255,
      ];
    }
    const at = x * channels;
    return [row[at], row[at + 1], row[at + 2], channels === 4 ? row[at + 3] : 255];
  };
  return { width, height, depth, colourType, chunks, pixel };
}
