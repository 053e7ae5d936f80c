// The linter of kelpo's JavaScript: ESLint's recommended rules, with the
// globals of where each file runs.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['**/build/', '**/dist/', '**/node_modules/'] },
  js.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: 'error' },
  },
  // The page's modules run in the browser; engine.js and crc32.js also run
  // under Node, in the tools and the tests, with what both have.
  {
    files: ['web/page/**/*.js'],
    ignores: ['web/page/service-worker.js'],
    languageOptions: { globals: globals.browser },
  },
  { files: ['web/page/service-worker.js'], languageOptions: { globals: globals.serviceworker } },
  // The build tools and the dev server run under Node.
  { files: ['**/*.mjs'], languageOptions: { globals: globals.node } },
  // The page's tests and the npm package's run under Node and hand
  // functions to the browser.
  {
    files: ['tests/web/**/*.mjs', 'tests/npm/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  // The npm package's Node entry and its command run under Node.
  { files: ['npm/**/*.js'], languageOptions: { globals: globals.node } },
];
