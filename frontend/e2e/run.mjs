// Browser tests: builds the fixture page, then runs every e2e/tests/*.test.mjs
// against the bridge at SELVANE_URL (started by tests/scripts/e2e.sh).
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { build } from 'vite';

const here = dirname(fileURLToPath(import.meta.url));
if (!process.env.SELVANE_URL) {
  console.error('e2e: SELVANE_URL is not set (run tests/scripts/e2e.sh)');
  process.exit(2);
}

const fixtureDir = mkdtempSync(join(tmpdir(), 'selvane-fixture-'));
let status = 1;
try {
  await build({
    configFile: false,
    root: join(here, 'fixture'),
    base: '/__fixture/',
    plugins: [react()],
    logLevel: 'warn',
    build: { outDir: fixtureDir, emptyOutDir: true, chunkSizeWarningLimit: 8192 },
  });
  const files = readdirSync(join(here, 'tests'))
    .filter((name) => name.endsWith('.test.mjs'))
    .sort()
    .map((name) => join(here, 'tests', name));
  const run = spawnSync(process.execPath, ['--test', '--test-reporter=spec', ...files], {
    stdio: 'inherit',
    env: { ...process.env, SELVANE_FIXTURE_DIR: fixtureDir },
  });
  status = run.status ?? 1;
} finally {
  rmSync(fixtureDir, { recursive: true, force: true });
}
process.exit(status);
