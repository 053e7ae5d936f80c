// What the package's tests share: the package packed and installed as a
// user installs it (from its tarball, into a fresh folder, offline), and the
// native kelpo-dive to hold it to.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, '../..');
export const packageDir = process.env.KELPO_NPM_PACKAGE ?? join(root, 'build/wasm/npm-package');
export const diveTool = process.env.KELPO_DIVE ?? join(root, 'build/native/cli/kelpo-dive');
export const tools = join(here, 'node_modules/.bin');

// npm's own cache and settings for this run alone: nothing from the
// machine's, and nothing left in them.
function npmEnv(scratch) {
  return {
    ...process.env,
    npm_config_cache: join(scratch, 'npm-cache'),
    npm_config_userconfig: join(scratch, 'npmrc'),
    npm_config_update_notifier: 'false',
    npm_config_fund: 'false',
    npm_config_audit: 'false',
  };
}

// Packs the package into a fresh folder and installs the tarball into
// another: { scratch, tarball, consumer, env, remove }.
export function installFromTarball() {
  const scratch = mkdtempSync(join(tmpdir(), 'kelpo-npm-'));
  const env = npmEnv(scratch);
  const packed = join(scratch, 'packed');
  mkdirSync(packed);
  execFileSync('npm', ['pack', '--silent', '--pack-destination', packed, packageDir], { env, stdio: 'pipe' });
  const [name] = readdirSync(packed);
  const tarball = join(packed, name);
  const consumer = join(scratch, 'consumer');
  mkdirSync(consumer);
  writeFileSync(join(consumer, 'package.json'), JSON.stringify({ private: true, type: 'module' }));
  execFileSync('npm', ['install', '--offline', tarball], { cwd: consumer, env, stdio: 'pipe' });
  return { scratch, tarball, consumer, env, remove: () => rmSync(scratch, { recursive: true, force: true }) };
}

// Runs a program to its end: { status, signal, stdout, stderr } (bytes).
export function run(command, args, { cwd, env, input } = {}) {
  return new Promise((done, failed) => {
    const child = spawn(command, args, { cwd, env, stdio: ['pipe', 'pipe', 'pipe'] });
    const out = [];
    const err = [];
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => err.push(chunk));
    child.on('error', failed);
    child.on('close', (status, signal) =>
      done({ status, signal, stdout: Buffer.concat(out), stderr: Buffer.concat(err) }),
    );
    child.stdin.on('error', () => {}); // a program may stop reading early
    child.stdin.end(input ?? '');
  });
}

// The native kelpo-dive's dive for the same start: its code page 932 bytes.
export function nativeDive(args) {
  return execFileSync(diveTool, ['--encoding', 'cp932', ...args], { maxBuffer: 1 << 26 });
}
