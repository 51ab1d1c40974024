// The lint of the page's, its tests' and the benchmark's JavaScript (tools/test.sh runs it from
// the top directory); their layout is Prettier's (.prettierrc.json there).
import js from '@eslint/js';
import globals from 'globals';

export default [
  { files: ['web/**/*.js', 'tests/web/**/*.js', 'bench/web/**/*.js'] },
  js.configs.recommended,
  { files: ['web/**/*.js'], languageOptions: { globals: globals.browser } },
  { files: ['web/sw.js'], languageOptions: { globals: globals.serviceworker } },
  // The tests and the benchmark run in Node and hand functions to the page to run there.
  {
    files: ['tests/web/**/*.js', 'bench/web/**/*.js'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
