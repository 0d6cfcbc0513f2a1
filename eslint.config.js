// The lint of the atlas page's scripts and of their tests (the CTest entry
// atlas_page_lint runs it). ESLint and its rules are npm's copies pinned by
// web/package-lock.json.
'use strict';

const js = require('./web/node_modules/@eslint/js');
const globals = require('./web/node_modules/globals');

module.exports = [
  js.configs.recommended,
  {
    // The page's scripts: classic scripts of one namespace, for browsers of
    // today, opened from the disk.
    files: ['atlas/web/**/*.js'],
    languageOptions: {
      ecmaVersion: 2020,
      sourceType: 'script',
      globals: { ...globals.browser, L: 'readonly', Cartolux: 'readonly' }
    },
    rules: {
      'max-lines': ['error', { max: 400 }],
      eqeqeq: 'error',
      'no-var': 'off',
      strict: ['error', 'function'],
      // A refused write of the address is answered another way, whatever the error.
      'no-unused-vars': ['error', { caughtErrors: 'none' }]
    }
  },
  {
    files: ['tests/atlas/page/**/*.js', 'eslint.config.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'commonjs', globals: globals.node }
  }
];
