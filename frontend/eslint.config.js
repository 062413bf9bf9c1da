// Lint rules of the web UI: the recommended TypeScript rules, no import cycles,
// and imports that run one way (app -> pages -> components -> api -> lib),
// with no subsystem's screens importing another subsystem's.
import { defineConfig } from 'eslint/config';
import js from '@eslint/js';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';
import { configs as tsConfigs } from 'typescript-eslint';
import { importX } from 'eslint-plugin-import-x';
import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';

const SUBSYSTEMS = ['master', 'books', 'reports', 'exchange'];

/** No subsystem's screen folder imports from another's. */
const acrossSubsystems = SUBSYSTEMS.map((name) => ({
  target: `./src/pages/${name}`,
  from: './src/pages',
  except: [`./${name}`],
  message: 'A subsystem\'s screens use components/, api/ and lib/, never another subsystem\'s screens.',
}));

/** Lower layers import nothing from the layers above them. */
const upward = [
  { target: './src/lib', from: ['./src/api', './src/components', './src/pages', './src/app'] },
  { target: './src/api', from: ['./src/components', './src/pages', './src/app'] },
  { target: './src/components', from: ['./src/pages', './src/app'] },
  { target: './src/pages', from: './src/app' },
].map((zone) => ({ ...zone, message: 'Imports run downward: app -> pages -> components -> api -> lib.' }));

export default defineConfig(
  { ignores: ['dist/', 'node_modules/'] },
  js.configs.recommended,
  tsConfigs.recommended,
  importX.flatConfigs.recommended,
  importX.flatConfigs.typescript,
  {
    files: ['**/*.{ts,tsx,js,mjs}'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: { ...globals.browser } },
    settings: {
      'import-x/resolver-next': [createTypeScriptImportResolver({ project: './tsconfig.json' })],
    },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
      'import-x/no-cycle': 'error',
      'import-x/no-restricted-paths': ['error', { zones: [...acrossSubsystems, ...upward] }],
    },
  },
  // The browser tests and their runner are Node scripts that drive the page.
  { files: ['e2e/**/*.mjs', 'eslint.config.js', 'vite.config.ts'], languageOptions: { globals: { ...globals.node } } },
  // Test doubles stand in for shapes the tests do not spell out.
  { files: ['**/*.test.{ts,tsx}'], rules: { '@typescript-eslint/no-explicit-any': 'off' } },
  // TypeScript itself checks names in its files.
  { files: ['**/*.{ts,tsx}'], rules: { 'no-undef': 'off' } },
);
