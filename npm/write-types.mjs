// Writes the npm package's declarations from kelpo.d.ts.in and the engine
// module's own tables, so that its types name every setting and warning the
// engine has and none it lacks:
//   node write-types.mjs kelpo.d.ts.in kelpo.wasm OUT
import { readFileSync, writeFileSync } from 'node:fs';

import { loadEngine } from '../web/page/engine.js';

const [template, module, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: write-types.mjs TEMPLATE ENGINE.wasm OUT');
  process.exit(2);
}
const engine = await loadEngine(readFileSync(module));
const rules = engine.settingRules();
// A name as a string literal type; only plain names, which need no escapes.
const literal = (name) => {
  if (!/^[A-Za-z][A-Za-z0-9-]*$/.test(name)) throw new Error(`write-types.mjs: a name it cannot write: ${name}`);
  return `'${name}'`;
};
const union = (names) => names.map(literal).join(' | ');
// A field's name bare where it is an identifier (a setting's name may hold "-").
const field = (name) => (/^[A-Za-z_$][A-Za-z0-9_$]*$/.test(name) ? name : literal(name));
const fields = rules.map(({ name, minimum, maximum, initial }) =>
  [
    `  /** Its box's text as the dialog reads it, or a number: ${minimum} to ${maximum}; ${initial} when absent. */`,
    `  ${field(name)}?: string | number;`,
  ].join('\n'),
);
const values = {
  WRITTEN: "Written by write-types.mjs from kelpo.d.ts.in and the engine module's tables.",
  SETTING_NAMES: union(rules.map((rule) => rule.name)),
  SETTING_FIELDS: fields.join('\n'),
  REFUSAL_REASONS: union(Object.keys(engine.warnings())),
};
const text = readFileSync(template, 'utf8').replace(/@([A-Z_]+)@/g, (mark, key) => {
  if (!(key in values)) throw new Error(`write-types.mjs: no value for ${mark}`);
  return values[key];
});
writeFileSync(out, text);
