// The linter: typescript-eslint's recommended rules over the page (its
// TypeScript and its Vue components), its tools and tests, and the program's
// real-window tests one folder up.
import js from '@eslint/js';
import pluginVue from 'eslint-plugin-vue';
import globals from 'globals';
import tseslint from 'typescript-eslint';

// `_name` marks a parameter a table's row passes but the case does not read.
const unusedVars = ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }];

export default tseslint.config(
  { ignores: ['dist/**', 'generated/**', 'node_modules/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  ...pluginVue.configs['flat/recommended'],
  {
    files: ['src/**/*.ts', 'test/**/*.ts', 'tools/**/*.{ts,mjs}', '*.ts', '*.js'],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    rules: { '@typescript-eslint/no-unused-vars': unusedVars },
  },
  {
    files: ['src/**/*.vue'],
    languageOptions: {
      parserOptions: { parser: tseslint.parser, extraFileExtensions: ['.vue'] },
      globals: globals.browser,
    },
    rules: {
      '@typescript-eslint/no-unused-vars': unusedVars,
      // Layout is prettier's.
      ...Object.fromEntries(
        [
          'vue/max-attributes-per-line',
          'vue/singleline-html-element-content-newline',
          'vue/multiline-html-element-content-newline',
          'vue/html-self-closing',
          'vue/html-indent',
          'vue/html-closing-bracket-newline',
        ].map((r) => [r, 'off']),
      ),
    },
  },
  {
    // The real-window tests: plain Node modules run by node's own test runner.
    // They lie outside this folder, so `npm run lint` lints them from the
    // repository's root with this file given by `-c`.
    files: ['test/e2e/*.mjs', 'test/wayland/*.mjs'],
    languageOptions: { globals: globals.node },
    rules: { '@typescript-eslint/no-unused-vars': unusedVars },
  },
);
