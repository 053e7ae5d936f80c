// Writes the page into OUT: index.html with its script, style and module as
// separate files (served), and kelpo.html with all of them inlined, which
// works opened straight from disk. Both run the script modules as one
// script: a page of many modules takes a fetch, through the service worker
// too, and a module record for each, which is most of its start-up. OUT
// then holds exactly this build's files: it is written afresh beside OUT
// and put in its place.
//   node build-page.mjs MODULE.wasm OUT VERSION
import { createHash } from 'node:crypto';
import {
  copyFileSync,
  existsSync,
  lstatSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  realpathSync,
  renameSync,
  rmdirSync,
  unlinkSync,
  writeFileSync,
} from 'node:fs';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { minify } from 'terser';
import { loadEngine } from '../page/engine.js';
import { withoutManifest, writeInstallable } from './installable.mjs';
import { TAB_ICON_SIZE, tabIconPng } from './make-icons.mjs';
import { POLICY } from './policy.mjs';

// The page's own files, from its folder beside this one.
const pageDir = join(dirname(fileURLToPath(import.meta.url)), '..', 'page');
const [modulePath, out, version] = process.argv.slice(2);
if (!modulePath || !out || !version) {
  console.error('usage: node build-page.mjs MODULE.wasm OUT VERSION');
  process.exit(2);
}

const read = (name) => readFileSync(join(pageDir, name), 'utf8');

function fail(message) {
  console.error('build-page: ' + message);
  process.exit(1);
}

// The script modules, each after those it imports, the entry last: in one
// inlined script they share one scope, so no two may declare the same name.
const { scripts } = JSON.parse(read('modules.json'));
const entry = scripts.at(-1);
const declared = new Map();
scripts.forEach((name, at) => {
  const code = read(name);
  for (const [, from] of code.matchAll(/^import \{[^}]*\} from '\.\/([a-z0-9-]+\.js)';$/gm)) {
    if (!scripts.slice(0, at).includes(from))
      fail(`${name} imports ${from}, which modules.json does not list before it`);
  }
  for (const [, what] of code.matchAll(/^(?:export )?(?:async )?(?:function|class|const|let) ([\w$]+)/gm)) {
    if (declared.has(what)) fail(`${name} and ${declared.get(what)} both declare ${what}`);
    declared.set(what, name);
  }
});

function replaceOnce(text, pattern, replacement, what) {
  let count = 0;
  const result = text.replace(pattern, (...match) => {
    ++count;
    return typeof replacement === 'function' ? replacement(...match) : replacement;
  });
  if (count !== 1) fail(`expected one ${what}, found ${count}`);
  return result;
}

// Both pages carry the licence, as every release file does.
const licence = readFileSync(join(pageDir, '..', '..', 'LICENSE'), 'utf8');
if (licence.includes('--')) fail('LICENSE holds "--", which would end the comment it goes into');
// The tab's icon, inline in both pages: nothing to fetch for it.
const tabIcon = Buffer.from(tabIconPng(readFileSync(join(pageDir, '..', '..', 'app/res/kelpo_icon.txt'), 'utf8')));
// The form stands in the page as built, so that nothing of it is made by
// script before the start button works: the module, run here, gives its
// words (each element's data-text names one) and a labelled number box for
// each row of its settings table, in the table's order, named by the rule.
const built = await loadEngine(readFileSync(modulePath));
const texts = built.texts();
const escape = (text) => text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
const settingBoxes = built
  .settingRules()
  .map(({ name }) => {
    if (!/^[a-z][a-z0-9-]*$/.test(name)) fail(`a setting named "${name}" cannot name its box`);
    return (
      `<label for="${name}" data-text="${name}-label"></label>` +
      `<input id="${name}" type="text" inputmode="numeric" autocomplete="off" spellcheck="false">`
    );
  })
  .join('');
const withForm = replaceOnce(
  read('index.html'),
  '<div id="settings"></div>',
  () => `<div id="settings">${settingBoxes}</div>`,
  'settings box',
);
const named = [...withForm.matchAll(/\sdata-text="/g)].length;
let worded = 0;
const withWords = withForm.replace(
  /(<([a-z0-9]+)\b[^>]*\sdata-text="([a-z0-9-]+)"[^>]*>)[^<]*(<\/\2>)/g,
  (_, open, tag, name, close) => {
    if (!Object.hasOwn(texts, name)) fail(`index.html names no text of the module's: "${name}"`);
    ++worded;
    return open + escape(texts[name]) + close;
  },
);
if (worded !== named) fail(`${named - worded} of the elements with data-text hold more than text`);

const html = replaceOnce(
  replaceOnce(
    replaceOnce(withWords, '@KELPO_VERSION@', version, 'version mark'),
    '<link rel="icon" href="data:,">',
    () =>
      `<link rel="icon" href="data:image/png;base64,${tabIcon.toString('base64')}" sizes="${TAB_ICON_SIZE}x${TAB_ICON_SIZE}">`,
    'icon link',
  ),
  /^<!DOCTYPE html>\n/,
  () => `<!DOCTYPE html>\n<!--\nkelpo ${version}\n\n${licence}-->\n`,
  'doctype line',
);

// The served page carries its policy too, for a host that sends no headers;
// frame-ancestors only works as a header, and a meta tag holding it is
// reported as an error.
const servedPolicy = POLICY.split('; ')
  .filter((d) => !d.startsWith('frame-ancestors'))
  .join('; ');
// The served page's one script.
const SCRIPT = 'kelpo-page.js';
if (scripts.includes(SCRIPT)) fail(`modules.json lists ${SCRIPT}, the name of the page's one script`);
const served = replaceOnce(
  replaceOnce(
    html,
    /^(?=<link rel="stylesheet" href="kelpo\.css">$)/m,
    `<meta http-equiv="Content-Security-Policy" content="${servedPolicy}">\n`,
    'style sheet link',
  ),
  `<script type="module" src="${entry}"></script>`,
  `<script type="module" src="${SCRIPT}"></script>`,
  'script element',
);

// One module script: the others' imports dropped, their exports made plain.
const joined = scripts
  .map((name) => {
    const code = read(name)
      .replace(/^import \{[^}]*\} from '\.\/[a-z0-9-]+\.js';\n/gm, '')
      .replace(/^export (?=(async )?function |class |const |let )/gm, '');
    if (/^\s*(import|export)\b/m.test(code)) fail(`${name}: an import or export the inliner does not know`);
    return `// ${name}\n${code}`;
  })
  .join('\n');
// The inlined page holds the module too.
const wasm = readFileSync(modulePath).toString('base64');
const joinedBundle = replaceOnce(
  joined,
  /^\s*const moduleSource = new URL\('kelpo\.wasm', import\.meta\.url\);$/m,
  () => `  const moduleSource = Uint8Array.from(atob('${wasm}'), (c) => c.charCodeAt(0));`,
  'module source line',
);

// Both minified (names shortened, comments and spaces gone): the sources in
// web/page/ are the ones to read. The same sources and minifier give the
// same bytes.
async function minified(code) {
  const result = await minify(code, {
    module: true,
    ecma: 2022,
    compress: { passes: 2 },
    mangle: true,
    format: { comments: false },
  });
  return result.code;
}
const script = await minified(joined);
const bundle = await minified(joinedBundle);
const style = read('kelpo.css');
for (const [what, text] of [
  ['script', bundle],
  ['style', style],
]) {
  if (/<\/(script|style)/i.test(text)) fail(`the ${what} holds a closing tag`);
}

const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
// The inlined page reaches nothing outside itself.
const policy = [
  "default-src 'none'",
  `script-src ${hash(bundle)} 'wasm-unsafe-eval'`,
  `style-src ${hash(style)}`,
  'img-src data:',
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

// The inlined page has nothing to fetch ahead.
let inlined = withoutManifest(html).replace(/^<link rel="preload"[^>]*>\n/gm, '');
inlined = replaceOnce(
  inlined,
  /<link rel="stylesheet" href="kelpo\.css">/,
  () => `<meta http-equiv="Content-Security-Policy" content="${policy}">\n<style>${style}</style>`,
  'style sheet link',
);
inlined = replaceOnce(
  inlined,
  `<script type="module" src="${entry}"></script>`,
  () => `<script type="module">${bundle}</script>`,
  'script element',
);

// A folder this build may empty: none yet, an empty one, or an earlier page
// (index.html and kelpo.html beside plain files only). Anything else may be
// someone's own, and is left alone.
function isPageFolder(folder) {
  const entries = readdirSync(folder, { withFileTypes: true });
  if (entries.length === 0) return true;
  const names = entries.map((entry) => entry.name);
  return entries.every((entry) => entry.isFile()) && names.includes('index.html') && names.includes('kelpo.html');
}

// Removes a page folder's files, then the folder; a folder that holds
// anything else by then stays.
function removePage(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    if (entry.isFile()) unlinkSync(join(folder, entry.name));
  }
  rmdirSync(folder);
}

const target = existsSync(out) ? realpathSync(out) : resolve(out);
if (existsSync(target) && (!lstatSync(target).isDirectory() || !isPageFolder(target))) {
  fail(`${out} holds more than a page this build wrote; give a new or empty folder, or remove it first`);
}
mkdirSync(dirname(target), { recursive: true });
const fresh = join(dirname(target), `${basename(target)}.new-${process.pid}`);
const old = join(dirname(target), `${basename(target)}.old-${process.pid}`);
mkdirSync(fresh);
try {
  writeFileSync(join(fresh, 'index.html'), served);
  writeFileSync(join(fresh, SCRIPT), script);
  copyFileSync(join(pageDir, 'kelpo.css'), join(fresh, 'kelpo.css'));
  copyFileSync(modulePath, join(fresh, 'kelpo.wasm'));
  writeInstallable(fresh, version, ['index.html', SCRIPT, 'kelpo.css', 'kelpo.wasm']);
  writeFileSync(join(fresh, 'kelpo.html'), inlined);
} catch (error) {
  removePage(fresh);
  fail(`could not write the page: ${error.message}`);
}
if (existsSync(target)) {
  renameSync(target, old);
  renameSync(fresh, target);
  removePage(old);
} else {
  renameSync(fresh, target);
}
