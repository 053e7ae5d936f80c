// The package in Node: the same diver, with kelpo.wasm read from the disk
// (Node's fetch takes no file: addresses).
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { createDiver as createDiverFrom, Diver } from './kelpo.js';

let besideModule;

// A file: address or a path is read here; anything else goes on as it is.
async function fromDisk(source) {
  const url =
    source instanceof URL ? source : typeof source === 'string' && URL.canParse(source) ? new URL(source) : null;
  if (url && url.protocol !== 'file:') return source;
  return WebAssembly.compile(await readFile(url ? fileURLToPath(url) : source));
}

export async function createDiver(options = {}) {
  if (options.module !== undefined) {
    const module =
      options.module instanceof URL || typeof options.module === 'string'
        ? await fromDisk(options.module)
        : options.module;
    return createDiverFrom({ module });
  }
  besideModule ??= fromDisk(new URL('./kelpo.wasm', import.meta.url));
  return createDiverFrom({ module: await besideModule });
}

export { Diver };
