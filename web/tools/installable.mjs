// Build-time: what makes the served page installable and usable offline:
// the icons (from the program icon's pixel map), the manifest, and the
// service worker with the build's file list.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { ICONS, iconFiles } from './make-icons.mjs';

export const MANIFEST = 'kelpo.webmanifest';
export const SERVICE_WORKER = 'service-worker.js';
const pageDir = new URL('../page/', import.meta.url);
const ICON_MAP = new URL('../../app/res/kelpo_icon.txt', import.meta.url);

function once(text, pattern, replacement, what) {
  let count = 0;
  const result = text.replace(pattern, () => (++count, replacement));
  if (count !== 1) throw new Error(`expected one ${what}, found ${count}`);
  return result;
}

// The self-contained page has no manifest: nothing to install, no worker.
export const withoutManifest = (html) => once(html, /^<link rel="manifest"[^>]*>\n/m, '', 'manifest link');

const integrity = (bytes) => `sha256-${createHash('sha256').update(bytes).digest('base64')}`;

// Writes the icons, the manifest and the worker into `out`, where the page's
// other `files` are already. The cache's name carries the version and a hash
// of every file it keeps, so any change to them makes a new cache.
export function writeInstallable(out, version, files) {
  for (const [name, bytes] of Object.entries(iconFiles(readFileSync(ICON_MAP, 'utf8')))) {
    writeFileSync(join(out, name), bytes);
  }
  const manifest = JSON.parse(readFileSync(new URL(MANIFEST, pageDir), 'utf8'));
  manifest.icons = ICONS.map(({ name, size, maskable }) => ({
    src: name,
    sizes: `${size}x${size}`,
    type: 'image/png',
    purpose: maskable ? 'maskable' : 'any',
  }));
  writeFileSync(join(out, MANIFEST), JSON.stringify(manifest, null, 2) + '\n');

  const kept = {};
  const whole = createHash('sha256');
  for (const name of [...files, MANIFEST, ...ICONS.map((icon) => icon.name)]) {
    const bytes = readFileSync(join(out, name));
    kept[name] = integrity(bytes);
    whole.update(`${name}\0${bytes.length}\0`).update(bytes);
  }
  const build = { version: `${version}-${whole.digest('hex').slice(0, 16)}`, files: kept };
  const worker = once(
    readFileSync(new URL(SERVICE_WORKER, pageDir), 'utf8'),
    /^const BUILD = .*;$/m,
    `const BUILD = ${JSON.stringify(build)};`,
    'build line in the worker',
  );
  writeFileSync(join(out, SERVICE_WORKER), worker);
  return build;
}
