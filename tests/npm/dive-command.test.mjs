// The npm package's kelpo-dive, run through npx from a fresh install of the
// tarball, against the native kelpo-dive: every case of one table, the same
// bytes on standard output, the same standard error, the same exit status.
import assert from 'node:assert/strict';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { diveCases } from './dive-cases.mjs';
import { diveTool, installFromTarball, run } from './support.mjs';

// An argument for bash, byte for byte: $'\xHH...'.
const word = (arg) => `$'${[...Buffer.from(arg)].map((b) => `\\x${b.toString(16).padStart(2, '0')}`).join('')}'`;

// stdout: a file to write to, or "closed pipe" for a reader that stops after
// one byte (the status is then the program's, as bash reports it);
// closedStdin: standard input closed; deletedFolder: run in a folder
// removed after the shell entered it.
function commandLine(program, c) {
  const gone = c.deletedFolder ? 'cd "$(mktemp -d -p .)" && rmdir "$PWD" && ' : '';
  const line = `${program} ${c.args.map(word).join(' ')}${c.closedStdin ? ' <&-' : ''}`;
  if (c.stdout === 'closed pipe') return `${gone}${line} | head -c 1 >/dev/null; exit \${PIPESTATUS[0]}`;
  return `${gone}exec ${line}${c.stdout ? ` >${c.stdout}` : ''}`;
}

const npx = 'npx --offline --no -- kelpo-dive';
let installed;
const installedCommand = () => join(installed.consumer, 'node_modules/.bin/kelpo-dive');
before(() => {
  installed = installFromTarball();
});
after(() => installed?.remove());

describe('npx kelpo-dive against the native kelpo-dive', { concurrency: 4 }, () => {
  diveCases.forEach((c, index) => {
    test(c.name, async () => {
      // Each case in a folder of its own under the consumer's, so that npx
      // finds the installed command and the case's files are its own.
      const cwd = join(installed.consumer, 'cases', String(index), 'here');
      mkdirSync(cwd, { recursive: true });
      for (const [name, content] of Object.entries(c.files ?? {})) {
        mkdirSync(dirname(join(cwd, name)), { recursive: true });
        writeFileSync(join(cwd, name), content);
      }
      for (const name of c.folders ?? []) mkdirSync(join(cwd, name));
      for (const [name, target] of Object.entries(c.links ?? {})) symlinkSync(target, join(cwd, name));
      const options = { cwd, env: installed.env, input: c.stdin };
      const [native, packaged] = await Promise.all([
        run('bash', ['-c', commandLine(word(diveTool), c)], options),
        run('bash', ['-c', commandLine(c.bytesArguments ? word(installedCommand()) : npx, c)], options),
      ]);
      assert.equal(native.status, c.status, `the native status, stderr: ${native.stderr}`);
      assert.equal(packaged.stderr.toString(), native.stderr.toString());
      assert.equal(packaged.status, native.status);
      assert.ok(packaged.stdout.equals(native.stdout), 'standard output differs');
    });
  });
});
