// The page's build: its folder holds exactly the files it wrote, it
// empties no folder that is not a page of its own, and the form stands in
// the pages it writes.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  lstatSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { loadEngine } from '../../web/page/engine.js';
import { root, webDir } from './support.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'kelpo-build-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const build = (out) =>
  spawnSync(process.execPath, [join(root, 'web/tools/build-page.mjs'), join(webDir, 'kelpo.wasm'), out, '9.9.9'], {
    encoding: 'utf8',
  });

// What the build says it wrote: the worker's kept files, the worker, kelpo.html.
function writtenBy(dir) {
  const { files } = JSON.parse(/^const BUILD = (.*);$/m.exec(readFileSync(join(dir, 'service-worker.js'), 'utf8'))[1]);
  return [...Object.keys(files), 'service-worker.js', 'kelpo.html'].sort();
}

// Every file under dir with its bytes, folders as "name/".
function contents(dir) {
  const out = {};
  for (const entry of readdirSync(dir, { withFileTypes: true, recursive: true })) {
    const path = join(entry.parentPath ?? entry.path, entry.name);
    out[path.slice(dir.length + 1) + (entry.isDirectory() ? '/' : '')] = entry.isFile()
      ? readFileSync(path, 'hex')
      : '';
  }
  return out;
}

test('a build leaves exactly its own files, through a link to the folder too', () => {
  const parent = join(scratch, 'stale');
  const site = join(parent, 'web');
  assert.equal(build(site).status, 0);
  const files = writtenBy(site);
  assert.deepEqual(readdirSync(site).sort(), files);
  // A module since dropped from the list, an icon size no longer made.
  writeFileSync(join(site, 'clock.js'), 'export const stale = 1;\n');
  writeFileSync(join(site, 'icon-64.png'), 'stale');
  const link = join(parent, 'link');
  symlinkSync(site, link);
  for (const out of [site, link]) {
    const run = build(out);
    assert.equal(run.status, 0, run.stderr);
    assert.deepEqual(readdirSync(site).sort(), files, out);
  }
  assert.ok(lstatSync(link).isSymbolicLink());
  // Nothing of the build's own is left beside it.
  assert.deepEqual(readdirSync(parent).sort(), ['link', 'web']);
});

test('a folder that is not a page of its own is refused and left as it was', () => {
  const cases = [
    ["someone's files", { 'notes.txt': 'mine' }],
    ['a page beside a folder', { 'index.html': 'x', 'kelpo.html': 'x', 'photos/cat.png': 'x' }],
    ['index.html without kelpo.html', { 'index.html': 'x', 'kelpo.js': 'x' }],
    ['a plain file', null],
  ];
  for (const [what, files] of cases) {
    const parent = join(scratch, what.replace(/\W+/g, '-'));
    const out = join(parent, 'out');
    mkdirSync(parent);
    if (files) {
      for (const [name, text] of Object.entries(files)) {
        mkdirSync(join(out, name, '..'), { recursive: true });
        writeFileSync(join(out, name), text);
      }
    } else {
      writeFileSync(out, 'a file');
    }
    const before = contents(parent);
    const run = build(out);
    assert.equal(run.status, 1, what);
    assert.match(run.stderr, /holds more than a page this build wrote/, what);
    assert.deepEqual(contents(parent), before, what);
  }
});

// What no script makes: the words the page shows and a labelled number box
// for each row of the module's settings table, in its order, by name.
test("the form stands in the built pages, the module's words and one number box per setting", async () => {
  const engine = await loadEngine(readFileSync(join(webDir, 'kelpo.wasm')));
  const texts = engine.texts();
  const asText = (html) =>
    html.replace(/&(lt|gt|quot|amp);/g, (_, name) => ({ lt: '<', gt: '>', quot: '"', amp: '&' })[name]);
  for (const name of ['index.html', 'kelpo.html']) {
    const html = readFileSync(join(webDir, name), 'utf8');
    const boxes = [
      ...html.matchAll(
        /<label for="([a-z0-9-]+)" data-text="([a-z0-9-]+)">[^<]*<\/label><input id="([a-z0-9-]+)" type="text" inputmode="numeric"/g,
      ),
    ];
    assert.deepEqual(
      boxes.map((m) => m.slice(1, 4)),
      engine.settingRules().map((rule) => [rule.name, `${rule.name}-label`, rule.name]),
      name,
    );
    const worded = [...html.matchAll(/<([a-z0-9]+)\b[^>]*\sdata-text="([a-z0-9-]+)"[^>]*>([^<]*)<\/\1>/g)];
    assert.equal(worded.length, [...html.matchAll(/\sdata-text="/g)].length, name);
    assert.deepEqual(
      worded.map((m) => m[2]).sort(),
      Object.keys(texts)
        .filter((key) => key !== 'help-message')
        .sort(),
      name,
    );
    for (const [, , key, content] of worded) assert.equal(asText(content), texts[key], `${name}: ${key}`);
  }
});
