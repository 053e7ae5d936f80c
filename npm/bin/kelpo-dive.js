#!/usr/bin/env node
// kelpo-dive from the npm package: the native program's own source compiled
// to WASI (kelpo-dive.wasm), so its options, help, warnings, exit statuses
// and bytes are the native's.
import { readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';

// Node calls its WASI experimental once per process; that note is not
// kelpo-dive's to print on its standard error.
const emitWarning = process.emitWarning;
process.emitWarning = function (warning, ...rest) {
  const type = typeof rest[0] === 'string' ? rest[0] : rest[0]?.type;
  if (type === 'ExperimentalWarning' && String(warning).includes('WASI')) return;
  return emitWarning.call(this, warning, ...rest);
};
const { WASI } = await import('node:wasi');

const ERRNO_SUCCESS = 0;
const ERRNO_PIPE = 64;

// The arguments as the system gave them: Node's process.argv has turned
// bytes that are not UTF-8 into U+FFFD, and kelpo-dive names such bytes in
// its messages. Linux keeps the bytes in /proc; elsewhere the strings do.
function argumentBytes() {
  const typed = process.argv.slice(2).map((arg) => Buffer.from(arg));
  let raw;
  try {
    raw = readFileSync('/proc/self/cmdline');
  } catch {
    return typed;
  }
  const words = [];
  for (let start = 0; start < raw.length;) {
    const end = raw.indexOf(0, start);
    words.push(raw.subarray(start, end < 0 ? raw.length : end));
    start = end < 0 ? raw.length : end + 1;
  }
  const bytes = words.slice(words.length - typed.length);
  const same = bytes.length === typed.length && bytes.every((b, i) => b.toString() === process.argv[i + 2]);
  return same ? bytes : typed;
}
const args = [Buffer.from('kelpo-dive'), ...argumentBytes()];

// The program sees one tree from "/" and starts in the folder named by PWD;
// on Windows that tree is the drive of the folder it was started in.
const here = process.cwd();
const [root, folder] =
  process.platform === 'win32' ? [here.slice(0, 3), `/${here.slice(3).replaceAll('\\', '/')}`] : ['/', here];

const wasi = new WASI({
  version: 'preview1',
  env: { PWD: folder },
  preopens: { '/': root },
  returnOnExit: true,
});

// The arguments as bytes, and a closed pipe as Linux answers it: Node's WASI
// gives kelpo-dive EPIPE, where Linux ends the program with SIGPIPE,
// silently.
let memory;
const imports = wasi.getImportObject();
const system = { ...imports.wasi_snapshot_preview1 };
const original = imports.wasi_snapshot_preview1;
// args_sizes_get and args_get over the bytes above.
system.args_sizes_get = (countAt, sizeAt) => {
  const view = new DataView(memory.buffer);
  view.setUint32(countAt, args.length, true);
  view.setUint32(
    sizeAt,
    args.reduce((size, arg) => size + arg.length + 1, 0),
    true,
  );
  return ERRNO_SUCCESS;
};
system.args_get = (pointersAt, bufferAt) => {
  const view = new DataView(memory.buffer);
  const bytes = new Uint8Array(memory.buffer);
  args.forEach((arg, i) => {
    view.setUint32(pointersAt + 4 * i, bufferAt, true);
    bytes.set(arg, bufferAt);
    bytes[bufferAt + arg.length] = 0;
    bufferAt += arg.length + 1;
  });
  return ERRNO_SUCCESS;
};
system.fd_write = (fd, ...rest) => {
  const status = original.fd_write(fd, ...rest);
  if (status === ERRNO_PIPE && fd === 1) process.exit(141);
  return status;
};

const module = await WebAssembly.compile(await readFile(new URL('../kelpo-dive.wasm', import.meta.url)));
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: system });
memory = instance.exports.memory;
process.exitCode = wasi.start(instance);
