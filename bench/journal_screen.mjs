// The journal screen in the browser, on a book of 600, 6,000 and 25,000
// entries a year (bench/journal_book.cpp, written through the handlers' own
// functions into a fresh data root, served by the real selvane-bridge and
// SQLite; its replies uncompressed, as the window's script messages carry
// them). Debian's Chromium (playwright-core) opens the screen at 1180 x 760
// on 2022 and, as a user types a period into 시작일 and 종료일, measures:
//  - the time from the period chosen (종료일 set) to the table showing the
//    year: 2023 with 6,000 entries (target: within 1.5 s) and 2024 with 25,000
//    (target: within 3 s); each the median of the runs;
//  - the latency of a key typed into 분개 등록's 적요 with 2024 listed, from the
//    key event to the next frame painted after it (target: within 50 ms);
//    median and worst of 31 keys;
//  - the time from a click on 인쇄 with 2024 listed to the print call (the
//    print document is laid out meanwhile); no target.
// Build first (cmake --build build, which builds build/journal_book and the
// bridge with the UI), then, from the repository's root:
//   node bench/journal_screen.mjs [--runs N] [--keep DIR] [--bridge FILE]
// --runs: how many times each period is chosen (default 3); --keep: write the
// book into DIR (or reuse the book already there) and leave it; --bridge: the
// bridge to serve the screen (default build/selvane-bridge), to set one build
// beside another.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(join(repo, 'frontend', 'package.json'))('playwright-core');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const RUNS = Math.max(1, Number(option('--runs', 3)));
const KEEP = option('--keep', null);
const BRIDGE = option('--bridge', join(repo, 'build', 'selvane-bridge'));
const TARGETS = { 2023: 1500, 2024: 3000, key: 50 };

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${Math.round(value).toLocaleString('en-US')} ms`;
const verdict = (value, target) => (value <= target ? 'ok' : `over the target of ${ms(target)}`);

function makeBook(root) {
  if (existsSync(join(root, 'enhanced_parish_ledger.db'))) return;
  mkdirSync(root, { recursive: true });
  const started = Date.now();
  execFileSync(join(repo, 'build', 'journal_book'), [root], { stdio: 'inherit' });
  console.log(`book written in ${ms(Date.now() - started)} (${root})`);
}

const freePort = () =>
  new Promise((done) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });

async function startBridge(root) {
  const port = await freePort();
  const child = spawn(BRIDGE, ['--root', root, '--http', `127.0.0.1:${port}`], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  await new Promise((done, fail) => {
    const listen = (chunk) => {
      output += chunk;
      if (output.includes('listening on')) done();
    };
    child.stdout.on('data', listen);
    child.stderr.on('data', listen);
    child.on('exit', (code) => fail(new Error(`bridge exited with ${code}: ${output}`)));
  });
  return { base: `http://127.0.0.1:${port}`, child };
}

/**
 * In the page: sets 종료일 as typing a day into it does, then waits frame by
 * frame until the table lists the year (its first row is of the year and the
 * paging bar counts at least `least` rows); resolves with the time taken.
 */
function chooseEnd({ day, year, least }) {
  const end = document.querySelectorAll('input[type="date"]')[1];
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  const shown = () => {
    const first = document.querySelector('.data-table tbody tr td');
    const count = /총 ([\d,]+)건/.exec(document.querySelector('.MuiTablePagination-displayedRows')?.textContent ?? '');
    return first?.textContent.startsWith(String(year)) && count && Number(count[1].replace(/,/g, '')) >= least;
  };
  return new Promise((done) => {
    const started = performance.now();
    setValue.call(end, day);
    end.dispatchEvent(new Event('input', { bubbles: true }));
    const check = () => (shown() ? done(performance.now() - started) : requestAnimationFrame(check));
    requestAnimationFrame(check);
  });
}

/** In the page: from each key's event to the next frame painted after it, in `window.keyLatencies`. */
function recordKeyLatencies() {
  window.keyLatencies = [];
  document.addEventListener(
    'keydown',
    (event) => {
      const pressed = event.timeStamp;
      requestAnimationFrame(() => {
        const after = new MessageChannel();
        after.port1.onmessage = () => window.keyLatencies.push(performance.now() - pressed);
        after.port2.postMessage(null);
      });
    },
    true,
  );
}

/** Page script: `window.print` notes when it is called; the click on 인쇄 notes its time too. */
function notePrints() {
  window.printedAt = [];
  window.print = () => window.printedAt.push(performance.now());
  document.addEventListener(
    'click',
    (event) => {
      if (event.target.closest?.('button')?.textContent.includes('인쇄')) window.printClickedAt = performance.now();
    },
    true,
  );
}

async function main() {
  const root = KEEP ?? mkdtempSync(join(tmpdir(), 'selvane-bench-journal-'));
  const profile = mkdtempSync(join(tmpdir(), 'selvane-bench-chromium-'));
  let bridge;
  let context;
  try {
    makeBook(root);
    bridge = await startBridge(root);
    context = await chromium.launchPersistentContext(profile, {
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
      viewport: { width: 1180, height: 760 },
      locale: 'ko-KR',
      // The window hands replies to the page through script messages, uncompressed; over
      // HTTP the bridge's library would Brotli-compress each reply, seconds for 5,000 entries.
      extraHTTPHeaders: { 'Accept-Encoding': 'identity' },
    });
    const page = await context.newPage();
    page.setDefaultTimeout(180000);
    await page.addInitScript(() => {
      if (!sessionStorage.getItem('journal_startDate')) {
        sessionStorage.setItem('journal_startDate', JSON.stringify('2022-01-01'));
        sessionStorage.setItem('journal_endDate', JSON.stringify('2022-12-31'));
      }
    });
    await page.addInitScript(notePrints);
    await page.goto(`${bridge.base}/journal`, { timeout: 120000 });
    const start = page.getByLabel('시작일');
    const shownYear = (year, least) => page.evaluate(chooseEnd, { day: `${year}-12-31`, year, least });
    const choose = async (year, least) => {
      await start.fill(`${year}-01-01`);
      return shownYear(year, least);
    };
    await page.getByText('총 600건').waitFor({ timeout: 180000 });

    const times = { 2023: [], 2024: [] };
    for (let run = 0; run < RUNS; run += 1) {
      times[2023].push(await choose(2023, 6000));
      // The newest whole days of 25,000 entries, as many as the screen lists.
      times[2024].push(await choose(2024, 20000));
      if (run < RUNS - 1) await choose(2022, 600);
    }
    for (const year of [2023, 2024]) {
      const value = median(times[year]);
      console.log(
        `${year} (${year === 2023 ? '6,000' : '25,000'} entries) shown ${ms(value)} after the period was chosen ` +
          `(runs: ${times[year].map(ms).join(', ')}): ${verdict(value, TARGETS[year])}`,
      );
    }

    await page.getByRole('button', { name: '분개 등록' }).click();
    const description = page.getByRole('dialog').getByRole('textbox', { name: /^적요/ });
    await description.click();
    await page.evaluate(recordKeyLatencies);
    await page.keyboard.type('year end adjustment of accounts', { delay: 60 });
    await page.waitForTimeout(500);
    const keys = await page.evaluate(() => window.keyLatencies);
    const worst = Math.max(...keys);
    console.log(
      `a key typed in 분개 등록 with 2024 listed: median ${ms(median(keys))}, worst ${ms(worst)} of ${keys.length} keys: ` +
        verdict(worst, TARGETS.key),
    );
    await page.getByRole('dialog').getByRole('button', { name: '취소' }).click();
    await page.getByRole('dialog').waitFor({ state: 'detached' });

    await page.getByRole('button', { name: '인쇄', exact: true }).click({ timeout: 180000 });
    await page.waitForFunction(() => window.printedAt.length === 1, null, { timeout: 600000, polling: 250 });
    const printed = await page.evaluate(() => ({
      time: window.printedAt[0] - window.printClickedAt,
      pages: document.querySelectorAll('#print-root-live .a4-page').length,
    }));
    console.log(`print of 2024 prepared in ${ms(printed.time)} (${printed.pages.toLocaleString('en-US')} pages)`);
  } finally {
    await context?.close();
    bridge?.child.kill('SIGTERM');
    rmSync(profile, { recursive: true, force: true });
    if (!KEEP) rmSync(root, { recursive: true, force: true });
  }
}

await main();
