// Browser tests: builds the fixture page, then runs every e2e/tests/*.test.mjs
// against the bridge at SELVANE_URL (started by tests/scripts/e2e.sh).
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { build } from 'vite';

const here = dirname(fileURLToPath(import.meta.url));
for (const name of ['SELVANE_URL', 'SELVANE_NOW']) {
  if (!process.env[name]) {
    console.error(`e2e: ${name} is not set (run tests/scripts/e2e.sh)`);
    process.exit(2);
  }
}

/** Runs one test file in its own process; resolves with its output and whether it passed. */
function runFile(file, env) {
  return new Promise((done) => {
    const child = spawn(process.execPath, ['--test', '--test-reporter=tap', file], { env });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    child.on('close', (code) => done({ output, passed: code === 0 }));
  });
}

/** Runs the files, `width` at a time, printing each file's output whole; returns the failed ones. */
async function runFiles(files, width, env) {
  const queue = [...files];
  const failed = [];
  const worker = async () => {
    for (let file = queue.shift(); file; file = queue.shift()) {
      const { output, passed } = await runFile(file, env);
      process.stdout.write(output);
      if (!passed) failed.push(file);
    }
  };
  await Promise.all(Array.from({ length: Math.min(width, files.length) }, worker));
  return files.filter((file) => failed.includes(file));
}

const only = process.argv.slice(2);
const fixtureDir = mkdtempSync(join(tmpdir(), 'selvane-fixture-'));
let status;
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
    // Names on the command line narrow the run: `npm run e2e -- church budget`.
    .filter((name) => only.length === 0 || only.some((part) => name.includes(part)))
    .sort()
    .map((name) => join(here, 'tests', name));
  const env = { ...process.env, SELVANE_FIXTURE_DIR: fixtureDir };
  // A file that fails once fails the run: nothing is run again.
  const failed = await runFiles(files, Math.max(1, availableParallelism() - 1), env);
  for (const file of failed) console.log(`e2e: ${basename(file)} failed`);
  status = failed.length ? 1 : 0;
} finally {
  rmSync(fixtureDir, { recursive: true, force: true });
}
process.exit(status);
