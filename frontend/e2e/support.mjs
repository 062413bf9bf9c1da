// Shared set-up of the browser tests: Debian's Chromium with a fresh profile,
// the bridge's address, and the fixture page served beside the real UI.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const BASE = process.env.SELVANE_URL;
const FIXTURE_DIR = process.env.SELVANE_FIXTURE_DIR;

const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// A 2 x 2 red PNG, served only through the page's own routes.
export const SEAL_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg==',
  'base64',
);

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };

async function serveFixture(route) {
  const url = new URL(route.request().url());
  const rest = url.pathname.slice('/__fixture/'.length) || 'index.html';
  if (rest === 'seal.png') return route.fulfill({ status: 200, contentType: 'image/png', body: SEAL_PNG });
  const file = normalize(join(FIXTURE_DIR, rest));
  if (!file.startsWith(FIXTURE_DIR)) return route.fulfill({ status: 404, body: '' });
  try {
    return route.fulfill({
      status: 200,
      contentType: TYPES[extname(file)] ?? 'application/octet-stream',
      body: readFileSync(file),
    });
  } catch {
    return route.fulfill({ status: 404, body: '' });
  }
}

/** One browser per test file; `page()` opens a tab that records page errors. */
export async function launch(base = BASE) {
  const profile = mkdtempSync(join(tmpdir(), 'selvane-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1180, height: 760 },
    locale: 'ko-KR',
    timezoneId: 'Asia/Seoul',
  });
  await context.route(`${base}/__fixture/**`, serveFixture);
  return {
    context,
    async page(path = '/') {
      const page = await context.newPage();
      page.errors = [];
      page.on('pageerror', (error) => page.errors.push(String(error)));
      await page.goto(base + path);
      return page;
    },
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** The fixture page with one scene of the shared pieces. */
export function fixturePath(scene, query = {}) {
  const search = new URLSearchParams({ scene, ...query });
  return `/__fixture/index.html?${search}`;
}

const BRIDGE = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'build', 'selvane-bridge');

/**
 * A bridge of the test file's own on a fresh data root, for screens whose
 * figures depend on everything in the books (the data period, year lists).
 */
export async function startOwnBridge() {
  const root = mkdtempSync(join(tmpdir(), 'selvane-own-'));
  const port = await new Promise((done) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port: free } = server.address();
      server.close(() => done(free));
    });
  });
  const child = spawn(BRIDGE, ['--root', root, '--http', `127.0.0.1:${port}`], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  await new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`bridge did not start: ${output}`)), 20000);
    const listen = (chunk) => {
      output += chunk;
      if (output.includes('listening on')) {
        clearTimeout(timer);
        done();
      }
    };
    child.stdout.on('data', listen);
    child.stderr.on('data', listen);
    child.on('exit', (code) => fail(new Error(`bridge exited with ${code}: ${output}`)));
  });
  return {
    base: `http://127.0.0.1:${port}`,
    stop() {
      child.kill('SIGTERM');
      rmSync(root, { recursive: true, force: true });
    },
  };
}
