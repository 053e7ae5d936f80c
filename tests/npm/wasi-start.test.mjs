// The npm package's kelpo-dive.wasm where its start can fail: a folder it
// cannot enter, and memory that cannot grow. Run under Node's WASI directly,
// so that the test sets what the package's command always gets right.
import assert from 'node:assert/strict';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { WASI } from 'node:wasi';

import { packageDir } from './support.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'kelpo-wasi-'));
after(() => rmSync(scratch, { recursive: true, force: true }));
const program = WebAssembly.compile(readFileSync(join(packageDir, 'kelpo-dive.wasm')));

// { status, stdout, stderr }; full: the module's memory is grown to its
// limit once the arguments are in it, so that the program's first larger
// allocation fails.
async function run(args, { folder, full = false }) {
  const files = ['stdout', 'stderr'].map((name) => join(scratch, name));
  const [stdout, stderr] = files.map((file) => openSync(file, 'w'));
  const wasi = new WASI({
    version: 'preview1',
    args: ['kelpo-dive', ...args],
    env: { PWD: folder },
    preopens: { '/': '/' },
    stdout,
    stderr,
    returnOnExit: true,
  });
  const system = { ...wasi.getImportObject().wasi_snapshot_preview1 };
  let memory;
  const argsGet = system.args_get;
  system.args_get = (...pointers) => {
    const errno = argsGet(...pointers);
    if (full) {
      // Halving steps: each growth of a memory this large costs
      // milliseconds, and the last 256 MiB one page at a time took minutes.
      for (const pages of [4096, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4, 2, 1]) {
        try {
          for (;;) memory.grow(pages);
        } catch {
          // at the limit for steps of this size
        }
      }
    }
    return errno;
  };
  const instance = await WebAssembly.instantiate(await program, { wasi_snapshot_preview1: system });
  memory = instance.exports.memory;
  const status = wasi.start(instance);
  closeSync(stdout);
  closeSync(stderr);
  const [out, err] = files.map((file) => readFileSync(file, 'utf8'));
  return { status, stdout: out, stderr: err };
}

test('kelpo-dive.wasm refuses to start in "/" when its folder cannot be entered', async () => {
  const missing = join(scratch, 'gone');
  assert.deepEqual(await run(['--seed', '1'], { folder: missing }), {
    status: 2,
    stdout: '',
    stderr: `kelpo-dive: cannot enter the folder '${missing}': No such file or directory\n`,
  });
  const { status, stdout } = await run(['--seed', '1'], { folder: scratch });
  assert.equal(status, 0);
  assert.ok(stdout.length > 0);
});

test('kelpo-dive.wasm out of memory says so and exits 3, as the native build does', async () => {
  assert.deepEqual(await run(['--seed', '1', 'x'.repeat(1 << 20)], { folder: scratch, full: true }), {
    status: 3,
    stdout: '',
    stderr: 'kelpo-dive: out of memory\n',
  });
});
