// Shared set-up of the browser tests: Debian's Chromium with a fresh profile,
// the bridge's address, the fixture page served beside the real UI, and the
// small pieces the test files share (requests to the bridge, accounts of their
// own, tabs with replaced answers, workbooks and PDFs).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { basename, dirname, extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as XLSX from '@e965/xlsx';
import { chromium } from 'playwright-core';

export const BASE = process.env.SELVANE_URL;
const FIXTURE_DIR = process.env.SELVANE_FIXTURE_DIR;

/**
 * The moment every browser test runs at, as Korean local time
 * "YYYY-MM-DD HH:MM:SS": tests/scripts/e2e.sh gives it to the bridge (its
 * clock starts there), and every page's clock stands still at it.
 */
export const NOW = process.env.SELVANE_NOW;
/** The pinned day as YYYY-MM-DD, and its year. */
export const TODAY = NOW.slice(0, 10);
export const THIS_YEAR = Number(NOW.slice(0, 4));
const ZONE = 'Asia/Seoul';
const PINNED = new Date(`${TODAY}T${NOW.slice(11)}+09:00`);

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

/**
 * A tab's recorders: page errors, console lines and the api requests it sends
 * to the native side, in `page.errors`, `page.logs` and `page.requests`.
 */
function record(page) {
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  page.logs = [];
  page.on('console', (message) => page.logs.push(message.text()));
  page.requests = [];
  page.on('request', (request) => {
    if (!request.url().endsWith('/__invoke')) return;
    const sent = JSON.parse(request.postData()).args?.request;
    if (sent) page.requests.push(sent);
  });
}

/**
 * Replaces the native answers of the tab: `answers` maps an api path to a
 * function of the request that returns the reply to send instead, or null to
 * let the native side answer.
 */
async function replaceAnswers(page, answers) {
  await page.route('**/__invoke', async (route) => {
    const request = JSON.parse(route.request().postData()).args?.request;
    const reply = request && answers[request.path]?.(request);
    if (!reply) return route.fallback();
    return route.fulfill({ contentType: 'application/json', body: JSON.stringify(reply) });
  });
}

/**
 * One browser per test file on the bridge at `base`. `page(path, options)` opens
 * a recorded tab (see `record`) on `path`, with these options:
 *  - `answers`: native answers to replace before the screen opens (see `replaceAnswers`);
 *  - `scripts`: page scripts (`{ script, arg }`, such as `countPrints`) run before the page's own;
 *  - `goto`: Playwright's options of the first load.
 */
export async function launch(base = BASE, { viewport = { width: 1180, height: 760 } } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'selvane-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    viewport,
    locale: 'ko-KR',
    timezoneId: ZONE,
  });
  // Date.now() and new Date() give the pinned moment in every page; timers still run.
  await context.clock.setFixedTime(PINNED);
  await context.route(`${base}/__fixture/**`, serveFixture);
  // On a loaded machine a first load or a slow screen can take longer than
  // Playwright's 30 s; a real fault still fails, only later.
  context.setDefaultNavigationTimeout(90000);
  context.setDefaultTimeout(60000);
  return {
    context,
    async page(path = '/', { answers, scripts = [], goto } = {}) {
      const page = await context.newPage();
      record(page);
      for (const { script, arg } of scripts) await page.addInitScript(script, arg);
      if (answers) await replaceAnswers(page, answers);
      await page.goto(base + path, goto);
      return page;
    },
    /** The first load of the bundle can be slow on a busy machine; later pages reuse the cache. */
    async warm(path) {
      const page = await context.newPage();
      await page.goto(base + path, { timeout: 120000 });
      await page.close();
    },
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Page script: `window.print` only counts its calls, in `window.printCalls`. */
export const countPrints = {
  script: () => {
    window.printCalls = 0;
    window.print = () => {
      window.printCalls += 1;
    };
  },
};

/**
 * Page script: the period a screen keeps in sessionStorage (`${screen}_startDate`
 * and `_endDate`, in JSON), unless the tab already holds one; none for no period.
 */
export const storedPeriod = (screen, period) => ({
  script: ({ screen: key, start, end }) => {
    if (start && !sessionStorage.getItem(`${key}_startDate`)) {
      sessionStorage.setItem(`${key}_startDate`, JSON.stringify(start));
      sessionStorage.setItem(`${key}_endDate`, JSON.stringify(end));
    }
  },
  arg: { screen, ...period },
});

/** The longest pause between two presses of one gesture: the page's and the window's figure. */
export const GESTURE_SPAN_MS = JSON.parse(readFileSync(new URL('../src/lib/gestureSpan.json', import.meta.url), 'utf8')).doublePressMs;

/**
 * A hand's pause before it presses a button that has just acted again at the same spot: the
 * presses at one spot closer together than a double-click's span are one gesture, and a
 * gesture acts once (lib/gestures.ts).
 */
export const handPause = (page) => page.waitForTimeout(GESTURE_SPAN_MS + 100);

/** Counts the tab's answered api requests, in `count`. */
export function countAnswers(page) {
  const answered = { count: 0 };
  page.on('requestfinished', (request) => {
    if (request.url().endsWith('/__invoke') && JSON.parse(request.postData()).cmd === 'api_request') answered.count += 1;
  });
  return answered;
}

/** The texts of the error notices and alerts on screen. */
export const errorsShown = (page) =>
  page.$$eval('.MuiAlert-colorError', (alerts) => alerts.filter((alert) => alert.checkVisibility()).map((alert) => alert.innerText));

/**
 * The box of a button once it stands still, as a hand sees it before pressing: the screen's
 * print button ready (its label "인쇄 준비중" shortens to "인쇄" and moves the buttons after it)
 * and two looks 100 ms apart alike, for at most 5 s.
 */
export async function restingBox(button) {
  await button.page().getByRole('button', { name: '인쇄 준비중' }).waitFor({ state: 'detached' });
  let box = await button.boundingBox();
  for (const until = Date.now() + 5000; Date.now() < until; ) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    const now = await button.boundingBox();
    if (JSON.stringify(now) === JSON.stringify(box)) break;
    box = now;
  }
  return box;
}

/** A native reply carrying `data`. */
export const okReply = (data) => ({ ok: true, value: { data } });

/** An answer (see `replaceAnswers`) with the data period of one whole year. */
export const dataPeriodOf = (year) => () =>
  okReply({ recommended_year: year, start_date: `${year}-01-01`, end_date: `${year}-12-31` });

/**
 * Answers the tab's Excel saves in place of the native side (with `reply`, a saved
 * path unless told); returns the save requests, in order. Other requests go on.
 */
export async function answerSave(page, reply = okReply({ path: '/tmp/x.xlsx' })) {
  const saved = [];
  await page.route('**/__invoke', async (route) => {
    const request = JSON.parse(route.request().postData()).args?.request;
    if (request?.path !== '/api/export/excel') return route.fallback();
    saved.push(request);
    return route.fulfill({ contentType: 'application/json', body: JSON.stringify(reply) });
  });
  return saved;
}

/**
 * The window's restore dialog in the browser: `pick_restore_file` answers `path`,
 * and `read_file_as_base64` of that path answers its name and bytes, as the
 * window's command does for the file its own dialog returned (the bridge has
 * no dialog, so its read command reads nothing). Returns the commands the tab
 * sent meanwhile, in order; other calls go on.
 */
export async function answerRestorePick(page, path) {
  const commands = [];
  await page.route('**/__invoke', async (route) => {
    const call = JSON.parse(route.request().postData());
    commands.push(call);
    let value;
    if (call.cmd === 'pick_restore_file') value = path;
    else if (call.cmd === 'read_file_as_base64' && call.args?.path === path)
      value = [basename(path), readFileSync(path).toString('base64')];
    else return route.fallback();
    return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: true, value }) });
  });
  return commands;
}

/** Accepts every confirmation box of the tab and records its text. */
export function acceptDialogs(page) {
  const asked = [];
  page.on('dialog', (dialog) => {
    asked.push(dialog.message());
    void dialog.accept();
  });
  return asked;
}

/** Accepts the tab's next confirmation box; resolves with its text. */
export const acceptNextDialog = (page) =>
  new Promise((resolve) =>
    page.once('dialog', (dialog) => {
      resolve(dialog.message());
      void dialog.accept();
    }),
  );

/** Waits for a menu that was picked from to be gone: while it fades out it still takes the clicks over it. */
export const menuGone = (page) => page.locator('.MuiPopover-root').waitFor({ state: 'detached' });

/** Picks `option` in the combo box labelled `label`. */
export async function choose(page, label, option) {
  await page.getByRole('combobox', { name: label }).click();
  await page.getByRole('option', { name: option }).click();
  await menuGone(page);
}

/** The table row holding `text`. */
export const rowWith = (page, text) => page.getByRole('row').filter({ hasText: text });

/** The cell texts of the rows of the screen's data tables. */
export const tableRows = (page) =>
  page.$$eval('.data-table tbody tr', (rows) => rows.map((row) => [...row.cells].map((cell) => cell.innerText)));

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
  const child = spawn(BRIDGE, ['--root', root, '--http', `127.0.0.1:${port}`], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, SELVANE_NOW: NOW, TZ: ZONE },
  });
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
    root,
    /** Stops the bridge and, once it has exited, removes its data root. */
    async stop() {
      const exited = new Promise((done) => (child.exitCode !== null ? done() : child.once('exit', done)));
      child.kill('SIGTERM');
      await exited;
      rmSync(root, { recursive: true, force: true });
    },
  };
}

/**
 * One api_request through the bridge at `base`, as the screens send it;
 * resolves with the reply's value, rejects with the native error text.
 */
export async function invoke(base, method, path, { params = {}, body = {} } = {}) {
  const response = await fetch(`${base}/__invoke`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ cmd: 'api_request', args: { request: { method, path, params, body, files: [] } } }),
  });
  const reply = await response.json();
  if (!reply.ok) throw new Error(reply.error);
  return reply.value;
}

/** The same request, resolving with the reply's data. */
export const api = async (base, method, path, options) => (await invoke(base, method, path, options)).data;

/** The rows of the list at `path`: the reply itself, or the `items` of a page of it. */
export async function listRows(base, path, params = {}) {
  const data = await api(base, 'GET', path, { params });
  return Array.isArray(data) ? data : (data?.items ?? []);
}

/** How many files the backups folder of the bridge at `base` holds. */
export const backupFiles = async (base) => readdirSync((await api(base, 'GET', '/api/backup/info')).backup_directory).length;

/** A manual journal entry of 700 on `day`: `debit` against `credit`. */
export const journalEntry = (base, description, day, debit, credit) =>
  api(base, 'POST', '/api/journal', {
    body: {
      entry_date: day,
      description,
      entries: [
        { account_id: debit.id, debit_amount: 700 },
        { account_id: credit.id, credit_amount: 700 },
      ],
    },
  });

/** Waits until `check()` holds, for at most `timeout` ms; says whether it came to hold. */
export async function eventually(check, timeout = 15000) {
  for (const until = Date.now() + timeout; !check(); ) {
    if (Date.now() > until) return false;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return true;
}

/**
 * A year in [from, from + count) that holds no offering, expense or journal
 * entry yet. Each file that sums whole years takes a range no other file
 * writes to, so files running side by side never add to each other's totals.
 */
export async function freshYear(from, count, base = BASE) {
  const start = Math.floor(Math.random() * count);
  for (let k = 0; k < count; k += 1) {
    const year = from + ((start + k) % count);
    const params = { start_date: `${year}-01-01`, end_date: `${year}-12-31` };
    const lists = await Promise.all(['/api/donations/', '/api/expenses/', '/api/journal'].map((path) => api(base, 'GET', path, { params })));
    if (lists.every((list) => (Array.isArray(list) ? list : list?.items ?? []).length === 0)) return year;
  }
  throw new Error(`no empty year left in ${from}..${from + count - 1}`);
}

/**
 * A level-1 account with a code of its own: "00" and six random digits, which no generated
 * code takes and which leaves the next generated 관 code where it was.
 */
export async function account(base, type, name) {
  for (;;) {
    const code = `00${String(Math.floor(Math.random() * 1e6)).padStart(6, '0')}`;
    try {
      return await api(base, 'POST', '/api/accounts', { body: { account_type: type, level: 1, account_code: code, account_name: name } });
    } catch (error) {
      if (!String(error.message).includes('UNIQUE')) throw error;
    }
  }
}

/** A 관 / 항 / 목 chain of the type, named after `name`; returns the 목. */
export async function leafAccount(base, type, name) {
  // 관 codes are shared by both types and by every test on this data root: pick a free one.
  let gwan;
  for (let attempt = 0; !gwan; attempt += 1) {
    const account_code = `${10 + Math.floor(Math.random() * 90)}0000`;
    try {
      gwan = await api(base, 'POST', '/api/accounts', { body: { account_type: type, level: 1, account_code, account_name: `${name}관` } });
    } catch (error) {
      if (attempt > 40) throw error;
    }
  }
  const hang = await api(base, 'POST', '/api/accounts', { body: { account_type: type, level: 2, parent_id: gwan.id, account_name: `${name}항` } });
  return api(base, 'POST', '/api/accounts', { body: { account_type: type, level: 3, parent_id: hang.id, account_name: name } });
}

/**
 * An .xlsx file of one sheet, as `setInputFiles` takes it; a row's cell may be a
 * cell object ({ t, v, f } for a formula and its stored value), and `merges`
 * lists the sheet's merged ranges.
 */
export function xlsxFile(name, sheet, rows, { merges } = {}) {
  const book = XLSX.utils.book_new();
  const cells = XLSX.utils.aoa_to_sheet(rows);
  if (merges) cells['!merges'] = merges;
  XLSX.utils.book_append_sheet(book, cells, sheet);
  return { name, mimeType: 'application/octet-stream', buffer: XLSX.write(book, { bookType: 'xlsx', type: 'buffer' }) };
}

/** A workbook's sheet names and the rows of its first sheet, `empty` in empty cells. */
export function readWorkbook(bytes, empty = null) {
  const book = XLSX.read(bytes, { type: 'buffer' });
  return {
    names: book.SheetNames,
    rows: XLSX.utils.sheet_to_json(book.Sheets[book.SheetNames[0]], { header: 1, defval: empty }),
  };
}

/** The rows of the first sheet of a saved export (the body of its save request). */
export const savedRows = (body, empty = null) => readWorkbook(Buffer.from(body.content_base64, 'base64'), empty).rows;

/** Page count, page size, the text and the text of each page of a PDF, written into `dir` to be read. */
export function readPdf(dir, bytes) {
  const file = join(dir, `print-${Date.now()}.pdf`);
  writeFileSync(file, bytes);
  const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
  const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
  return {
    pages: Number(/^Pages:\s+(\d+)/m.exec(info)[1]),
    size: /^Page size:\s+([\d.]+) x ([\d.]+)/m.exec(info).slice(1).map(Number),
    text,
    texts: text.split('\f').slice(0, -1),
  };
}

/** A4 is 595.28 x 841.89 pt; Chromium rounds the paper to whole pixels. */
export function assertA4([width, height]) {
  assert.ok(Math.abs(width - 595.28) < 1.5 && Math.abs(height - 841.89) < 1.5, `not A4: ${width} x ${height}`);
}

/** Clicks the screen's print button and prints the page as Chromium prints it, on A4; `title` is the document title meanwhile. */
export async function printPdf(page, dir, button = page.getByRole('button', { name: '인쇄', exact: true })) {
  const before = await page.evaluate(() => window.printCalls);
  await button.click({ timeout: 15000 });
  await page.waitForFunction((n) => window.printCalls === n + 1, before, { timeout: 20000 });
  const title = await page.title();
  await page.emulateMedia({ media: 'print' });
  const pdf = readPdf(dir, await page.pdf({ format: 'A4', preferCSSPageSize: true, printBackground: true }));
  pdf.title = title;
  await page.emulateMedia({ media: 'screen' });
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
  await page.waitForFunction(() => !document.getElementById('print-root-live'));
  assertA4(pdf.size);
  return pdf;
}

/** Every page ends in its own footer "k / n", n being the PDF's page count. */
export function assertFooters(pdf) {
  pdf.texts.forEach((text, k) => {
    const all = [...text.matchAll(/(\d+)\s*\/\s*(\d+)/g)];
    assert.ok(all.length > 0, `page ${k + 1} has no footer:\n${text}`);
    assert.deepEqual(all.at(-1).slice(1).map(Number), [k + 1, pdf.pages], `footer of page ${k + 1}`);
  });
}

/** A native refusal carrying `error`, as an answer (see `replaceAnswers`) returns it. */
export const errorReply = (error) => ({ ok: false, error });

/** Waits until the element stands wholly inside the window, where the user sees it without scrolling. */
export async function waitInWindow(locator) {
  const element = await locator.elementHandle();
  await locator.page().waitForFunction((el) => {
    const box = el.getBoundingClientRect();
    return box.height > 0 && box.top >= 0 && box.bottom <= window.innerHeight;
  }, element);
}

// How a screen's period is changed to the calendar year `year`: its two date fields
// typed, the fields and then 조회, or its year menu `label` chosen.

/** Types `year`'s first and last day into 시작일 and 종료일. */
export async function fillPeriod(page, year) {
  const start = page.getByLabel('시작일');
  const end = page.getByLabel('종료일');
  // The field that moves toward the other goes first: the range between is the two
  // years' boundary days, which hold no record.
  const later = Number((await start.inputValue()).slice(0, 4)) < year;
  if (later) await start.fill(`${year}-01-01`);
  await end.fill(`${year}-12-31`);
  if (!later) await start.fill(`${year}-01-01`);
}

export const byFields = (page, year) => fillPeriod(page, year);
export const bySearch = async (page, year) => {
  await fillPeriod(page, year);
  await page.getByRole('button', { name: '조회' }).click();
};
export const byYear = (label) => (page, year) => choose(page, label, `${year}년`);

/**
 * Page script: counts the tab's native calls whose replies the page has not
 * finished with yet, in `window.unsettledCalls`. A call counts as finished a
 * task after its reply was read, once every continuation of the read has run.
 */
export const countUnsettled = {
  script: () => {
    window.unsettledCalls = 0;
    const fetched = window.fetch.bind(window);
    window.fetch = async (input, init) => {
      if (!String(input).endsWith('/__invoke')) return fetched(input, init);
      window.unsettledCalls += 1;
      try {
        const response = await fetched(input, init);
        const read = response.json.bind(response);
        response.json = () => read().finally(() => setTimeout(() => (window.unsettledCalls -= 1)));
        return response;
      } catch (error) {
        window.unsettledCalls -= 1;
        throw error;
      }
    };
  },
};
