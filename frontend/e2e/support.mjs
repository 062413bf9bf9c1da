// Shared set-up of the browser tests: Debian's Chromium with a fresh profile,
// the bridge's address, and the fixture page served beside the real UI.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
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
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'selvane-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1180, height: 760 },
    locale: 'ko-KR',
    timezoneId: 'Asia/Seoul',
  });
  await context.route(`${BASE}/__fixture/**`, serveFixture);
  return {
    context,
    async page(path = '/') {
      const page = await context.newPage();
      page.errors = [];
      page.on('pageerror', (error) => page.errors.push(String(error)));
      await page.goto(BASE + path);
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
