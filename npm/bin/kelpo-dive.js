#!/usr/bin/env node
// kelpo-dive from the npm package: the native program's own source compiled
// to WASI (kelpo-dive.wasm), so its options, help, warnings, exit statuses
// and bytes are the native's.
import { fstatSync, mkdtempSync, readFileSync, realpathSync, rmdirSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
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
const ERRNO_BADF = 8;
const ERRNO_PIPE = 64;
// What realpath can fail with, as WASI numbers them.
const ERRNO = { EACCES: 2, ELOOP: 32, ENAMETOOLONG: 37, ENOENT: 44, ENOTDIR: 54 };
const LOOKUP_SYMLINK_FOLLOW = 1;
const PREOPENED_ROOT = 3; // the one preopened folder, "/"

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
// on Windows that tree is the drive of the folder it was started in. A
// folder deleted since the shell entered it can be neither named nor
// entered: an empty folder of its own stands in, where a name names
// nothing, as in the deleted one natively (only ".." leads elsewhere).
function startFolder() {
  try {
    return process.cwd();
  } catch {
    // No folder left to name.
  }
  try {
    const empty = mkdtempSync(join(tmpdir(), 'kelpo-dive-'));
    process.on('exit', () => rmdirSync(empty));
    return empty;
  } catch {
    return '/proc/self/cwd';
  }
}
const here = startFolder();
const [root, folder] =
  process.platform === 'win32' ? [here.slice(0, 3), `/${here.slice(3).replaceAll('\\', '/')}`] : ['/', here];

// A standard input that was closed: Node has opened /dev/null in its place
// before any script runs, for reading and writing, where a shell's
// </dev/null and Node's stdio 'ignore' read only. Linux shows how it was
// opened; kelpo-dive then finds it closed, as natively (Python's DEVNULL,
// opened so too, reads as closed: a phrase list read from it is refused
// either way). Standard output cannot be told so: Node's 'ignore' and
// Python's DEVNULL give a child that same /dev/null for its output, where
// a dive written is no dive lost.
function closedStandardInput() {
  if (process.platform !== 'linux') return false;
  try {
    const flags = parseInt(/^flags:\s*([0-7]+)/m.exec(readFileSync('/proc/self/fdinfo/0', 'utf8'))[1], 8);
    const stream = fstatSync(0);
    return (flags & 3) === 2 && stream.isCharacterDevice() && stream.rdev === statSync('/dev/null').rdev;
  } catch {
    return false;
  }
}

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
const inputClosed = closedStandardInput();
if (inputClosed) {
  for (const [name, call] of Object.entries(system)) {
    if (name.startsWith('fd_')) system[name] = (fd, ...rest) => (fd === 0 ? ERRNO_BADF : call(fd, ...rest));
  }
}

// Node's WASI reads ".." in a path as text, dropping the name before it
// (lnk/../x as x, missing/../x as x): kelpo-dive would read another file
// than natively, or one that natively cannot be reached. Each path it opens
// goes to the system's realpath first, so that ".." leaves the folder a
// link leads to and a missing folder is missing, and WASI is handed the
// real path. Windows' paths go on as they are.
const DOT = Buffer.from('.');
const DOT_DOT = Buffer.from('..');
function realPath(path) {
  try {
    return realpathSync.native(path, { encoding: 'buffer' });
  } catch (error) {
    return error;
  }
}
// path: absolute, as bytes. The real path, or realpath's error.
function physical(path, follow) {
  const slash = path.lastIndexOf('/');
  const name = path.subarray(slash + 1);
  const folderOnly = name.length === 0 || name.equals(DOT) || name.equals(DOT_DOT);
  if (follow || folderOnly) {
    const real = realPath(path);
    if (real instanceof Buffer || real.code !== 'ENOENT' || folderOnly) return real;
  }
  // A name not to follow, or nothing by that name: its folder's real path
  // and the name, for the open to follow, fail on or create as natively.
  const folder = realPath(slash === 0 ? Buffer.from('/') : path.subarray(0, slash));
  if (!(folder instanceof Buffer)) return folder;
  return Buffer.concat([folder, Buffer.from(folder.length > 1 ? '/' : ''), name]);
}
// /dev/stdin, /dev/fd/0 and /proc/self/fd/0 name no file while standard
// input is closed; here they would name the /dev/null Node put there.
function namesStandardInput(path) {
  const slash = path.lastIndexOf('/');
  const name = path.subarray(slash + 1).toString();
  const folder = realPath(slash === 0 ? Buffer.from('/') : path.subarray(0, slash));
  if (!(folder instanceof Buffer)) return false;
  return (
    (folder.toString() === '/dev' && name === 'stdin') ||
    (folder.toString() === `/proc/${process.pid}/fd` && name === '0')
  );
}
system.path_open = (fd, dirflags, pathAt, pathLength, ...rest) => {
  if (fd !== PREOPENED_ROOT || process.platform === 'win32') {
    return original.path_open(fd, dirflags, pathAt, pathLength, ...rest);
  }
  const given = Buffer.from(new Uint8Array(memory.buffer, pathAt, pathLength));
  if (inputClosed && namesStandardInput(Buffer.concat([Buffer.from('/'), given]))) return ERRNO.ENOENT;
  const real = physical(Buffer.concat([Buffer.from('/'), given]), (dirflags & LOOKUP_SYMLINK_FOLLOW) !== 0);
  if (!(real instanceof Buffer))
    return ERRNO[real.code] ?? original.path_open(fd, dirflags, pathAt, pathLength, ...rest);
  // The real path, relative to "/", in the path's place for the call, and
  // what was there put back after it (around the new descriptor's number,
  // which may land in it).
  const path = real.subarray(1).length > 0 ? real.subarray(1) : Buffer.from('.');
  const bytes = new Uint8Array(memory.buffer);
  if (pathAt + path.length > bytes.length) return original.path_open(fd, dirflags, pathAt, pathLength, ...rest);
  const saved = bytes.slice(pathAt, pathAt + path.length);
  bytes.set(path, pathAt);
  const openedAt = rest[rest.length - 1];
  let status;
  try {
    status = original.path_open(fd, dirflags, pathAt, path.length, ...rest);
  } finally {
    const view = new DataView(memory.buffer);
    const opened = view.getUint32(openedAt, true);
    new Uint8Array(memory.buffer).set(saved, pathAt);
    if (status === ERRNO_SUCCESS) view.setUint32(openedAt, opened, true);
  }
  return status;
};

const module = await WebAssembly.compile(await readFile(new URL('../kelpo-dive.wasm', import.meta.url)));
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: system });
memory = instance.exports.memory;
process.exitCode = wasi.start(instance);
