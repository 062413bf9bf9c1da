// One click, one record, as a hand clicks: every button that writes, and every
// delete, is pressed with real input events at its place on the screen (a hand
// does not wait for a button to be enabled, as a locator click does): a
// double-click with the write answered at once, a burst of clicks every 40 ms
// for 0.6 s answered at once, a burst for 1 s while the write is held 300 ms on
// its way to the native side, and Enter pressed twice on the focused button.
// Each press sends one write, stores one record, asks at most its one question
// and shows no error, also when the burst goes on over a dialog fading out or a
// row moved under the pointer, or onto a dialog a stray press opened; after the
// double Enter no dialog is open again. Every case runs twice: on the machine
// as it is, and on a slowed one (the page's CPU six times slower, and its main
// thread stalled 700 ms right after the first write's reply), where a pause
// inside one gesture is longer than a double-click's span.
// The cases come in four tables, each run by its own test file in its own
// process, on a bridge and a data root of its own: backup, restore and reset
// replace the whole database.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { answerRestorePick, api, backupFiles, choose, countAnswers, errorsShown, eventually, handPause, launch, journalEntry, leafAccount, listRows, menuGone, okReply, restingBox, rowWith, startOwnBridge, storedPeriod, THIS_YEAR, xlsxFile } from './support.mjs';

const YEAR = THIS_YEAR;
const START = `${YEAR}-01-01`;
const END = `${YEAR}-12-31`;
const PERIOD = { start: START, end: END };
const TAG = `D${Date.now().toString(36)}`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function burst(page, { x, y }, ms) {
  for (const until = Date.now() + ms; Date.now() < until; ) {
    await page.mouse.click(x, y);
    await sleep(40);
  }
}

/** Enter as the DevTools protocol sends it: a press (repeated while held, `repeat`) or a release, stamped `timestamp` (seconds since the epoch). */
const enterKey = (type, timestamp, repeat = false) => ({
  type,
  key: 'Enter',
  code: 'Enter',
  windowsVirtualKeyCode: 13,
  ...(type === 'keyDown' ? { text: '\r', autoRepeat: repeat } : {}),
  timestamp,
});

/**
 * Enter pressed twice, 60 ms apart, on the focused button, as a keyboard sends it:
 * each key event carries the moment the key moved, however busy the page is when
 * it comes to handle it (`page.keyboard` waits for the page to take each key
 * before it sends the next, so a stalled page would stamp the second one late).
 */
async function doubleEnter(page, target) {
  await target.focus();
  const keyboard = await page.context().newCDPSession(page);
  const start = Date.now() / 1000;
  const key = (type, after) => keyboard.send('Input.dispatchKeyEvent', enterKey(type, start + after));
  try {
    await Promise.all([key('keyDown', 0), key('keyUp', 0.03), key('keyDown', 0.06), key('keyUp', 0.09)]);
  } finally {
    await keyboard.detach();
  }
}

/**
 * A hand's strokes, each sent at its moment (`at`, ms from now, also given as
 * its `timestamp`) without waiting for the page to take the one before: the
 * mouse's left button pressed or released at a point (`down` and `up` with
 * their click count), or Enter on whatever has the focus (`keyDown`, a repeat
 * of a held key when `repeat`, and `keyUp`). This Chromium stamps each input
 * event when it takes it, whatever `timestamp` says, and takes the next one
 * once the page has handled the one before: on a loaded machine a stroke can
 * reach the page later than the hand made it.
 */
export async function handStrokes(page, strokes) {
  const hand = await page.context().newCDPSession(page);
  const start = Date.now();
  const send = ({ at, type, x, y, clicks = 1, repeat }) => {
    const timestamp = (start + at) / 1000;
    if (type === 'keyDown' || type === 'keyUp') return hand.send('Input.dispatchKeyEvent', enterKey(type, timestamp, repeat));
    const pressed = type === 'down';
    return hand.send('Input.dispatchMouseEvent', {
      type: pressed ? 'mousePressed' : 'mouseReleased',
      x,
      y,
      button: 'left',
      buttons: pressed ? 1 : 0,
      clickCount: clicks,
      timestamp,
    });
  };
  try {
    await Promise.all(
      strokes.map(async (stroke) => {
        await sleep(start + stroke.at - Date.now());
        await send(stroke);
      }),
    );
  } finally {
    await hand.detach();
  }
}

/** Enter held from `from` for `ms` as X repeats a held key: its first repeat 660 ms after the press, then one every 40 ms. */
export const heldEnter = (ms, from = 0) => [
  { at: from, type: 'keyDown' },
  ...Array.from({ length: Math.floor((ms - 660) / 40) + 1 }, (_, k) => ({ at: from + 660 + 40 * k, type: 'keyDown', repeat: true })),
  { at: from + ms, type: 'keyUp' },
];

/** A click at `x`, `y` from `from`: the button held 50 ms; `clicks` counts it as a hand's second click. */
export const clickAt = ({ x, y }, from = 0, clicks = 1) => [
  { at: from, type: 'down', x, y, clicks },
  { at: from + 50, type: 'up', x, y, clicks },
];

const PRESSES = [
  { name: 'a double-click answered at once', holdMs: 0, press: (page, at) => page.mouse.dblclick(at.x, at.y) },
  { name: 'a burst for 0.6 s answered at once', holdMs: 0, burst: true, press: (page, at) => burst(page, at, 600) },
  { name: 'a burst for 1 s with the write held 300 ms', holdMs: 300, burst: true, press: (page, at) => burst(page, at, 1000) },
  { name: 'a double Enter answered at once', holdMs: 0, keys: true, press: (page, at, target) => doubleEnter(page, target) },
];

/**
 * Page script: once `window.stallAfterWrite` is set to a number of ms, the first
 * write's reply is followed by a busy stall of the page's main thread that long,
 * as a list being redrawn or garbage collected on a slow PC stalls it.
 */
const stallAfterFirstWrite = {
  script: () => {
    const send = window.fetch.bind(window);
    const stall = (ms) => {
      for (const from = performance.now(); performance.now() - from < ms; );
    };
    window.fetch = async (input, init) => {
      const response = await send(input, init);
      const ms = window.stallAfterWrite;
      if (!ms || String(input) !== '/__invoke' || typeof init?.body !== 'string') return response;
      const request = JSON.parse(init.body).args?.request;
      if (!request || request.method === 'GET') return response;
      window.stallAfterWrite = 0;
      const read = response.json.bind(response);
      response.json = async () => {
        const reply = await read();
        setTimeout(() => {
          stall(ms);
          window.stalled = ms;
        }, 0);
        return reply;
      };
      return response;
    };
  },
};

const MACHINES = [
  { name: '' },
  {
    name: ', on a slowed machine',
    scripts: [stallAfterFirstWrite],
    async slow(page) {
      const devtools = await page.context().newCDPSession(page);
      await devtools.send('Emulation.setCPUThrottlingRate', { rate: 6 });
      await page.evaluate(() => (window.stallAfterWrite = 700));
    },
    stalled: (page) => page.evaluate(() => window.stalled),
  },
];

/**
 * Holds each write of the tab that `isWrite` picks for `holdMs` before it goes on (or
 * answers it with `reply` in place of the native side); reads pass at once.
 */
async function holdWrites(page, isWrite, holdMs, reply) {
  if (holdMs === 0 && !reply) return;
  await page.route('**/__invoke', async (route) => {
    const call = JSON.parse(route.request().postData());
    const request = call.cmd === 'api_request' ? call.args?.request : null;
    if (!request || !isWrite(request)) return route.fallback();
    await sleep(holdMs);
    if (reply) return route.fulfill({ contentType: 'application/json', body: JSON.stringify(reply) });
    return route.fulfill({ response: await route.fetch() });
  });
}

/** Answers every confirmation box, and the reset's prompt with its word; returns the questions asked. */
function answerDialogs(page) {
  const asked = [];
  page.on('dialog', (dialog) => {
    asked.push(dialog.message());
    void dialog.accept(dialog.type() === 'prompt' ? '초기화' : undefined);
  });
  return asked;
}

const writes = (method, path) => (request) => request.method === method && path.test(request.path);

async function chooseLineAccount(page, line, name) {
  await page.getByRole('combobox', { name: /계정 선택/ }).nth(line).click();
  await page.getByRole('option', { name: new RegExp(`${name}$`) }).click();
  await menuGone(page);
}

const notice = (page, text) => page.getByRole('alert').filter({ hasText: text }).first().waitFor();

/** Waits for the native answer to a write that `isWrite` picks. */
const answerTo = (page, isWrite) =>
  page.waitForResponse((response) => {
    if (!response.url().endsWith('/__invoke')) return false;
    const request = JSON.parse(response.request().postData()).args?.request;
    return Boolean(request && isWrite(request));
  });
let own;
let base;
let browser;
let income;
let expense;
let planned;
let member;

const rowsOf = (path, params) => listRows(base, path, params);
const inYear = { start_date: START, end_date: END };
const donations = async (memo) => (await rowsOf('/api/donations', inYear)).filter((r) => r.memo === memo).length;
const expenses = async (memo) => (await rowsOf('/api/expenses', inYear)).filter((r) => r.memo === memo).length;
const budgetOf = async (account) =>
  (await api(base, 'GET', '/api/budgets', { params: { year: YEAR } })).rows.find((r) => r.account_id === account.id);
const addDonation = (memo, day) =>
  api(base, 'POST', '/api/donations', { body: { donor_name: `${TAG}헌금자`, account_id: income.id, amount: 9000, donation_date: day, memo } });
const addExpense = (memo, day) =>
  api(base, 'POST', '/api/expenses', { body: { account_id: expense.id, amount: 7000, expense_date: day, memo } });
// The day of a delete's pair of rows: each press's pair is the newest.
const lastDays = (run) => `${YEAR}-12-${20 + run.press}`;

const fillEntry = async (page, { date, item, amount, memo }) => {
  const dialog = page.getByRole('dialog');
  if (date) await dialog.getByLabel('날짜').fill(date);
  if (item) await choose(page, item.label, item.name);
  if (amount) await dialog.getByLabel('금액').fill(amount);
  await dialog.getByLabel('메모').fill(memo);
};

const openBudget = async (page) => {
  await page.getByRole('heading', { name: '예산 관리' }).waitFor();
  await page.getByLabel('회계연도').fill(String(YEAR));
  await page.getByRole('button', { name: '조회' }).click();
};
// A budget row's own buttons, beside the figures or inside the row.
const budgetButton = (page, account, name) =>
  page.locator(`[data-actions-for="${account.id}"], tr[data-account-id="${account.id}"]`).getByRole('button', { name });

// An entry book's dialog 등록 and 수정, and its delete: a pair of rows, the one deleted on
// top and the one that moves up under the pointer after it.
const bookCases = (book) => {
  const on = { path: book.path, scripts: [storedPeriod(book.screen, PERIOD)] };
  const hidden = (page) => page.getByRole('dialog').waitFor({ state: 'hidden' });
  const stored = (run) => book.count(run.tag);
  const button = (page, name) => page.getByRole('dialog').getByRole('button', { name, exact: true });
  return [
    {
      name: `${book.name} 등록`,
      ...on,
      write: writes('POST', new RegExp(`^/api/${book.route}/?$`)),
      async ready(page, run) {
        await page.getByRole('button', { name: book.addButton }).click();
        await book.party?.(page.getByRole('dialog'));
        await fillEntry(page, { date: `${YEAR}-03-05`, item: book.item, amount: '12000', memo: run.tag });
        return button(page, '등록');
      },
      answered: hidden,
      stored,
    },
    {
      name: `${book.name} 수정`,
      ...on,
      write: writes('PUT', new RegExp(`^/api/${book.route}/\\d+$`)),
      setup: (run) => book.add(`${run.tag}원본`, `${YEAR}-03-09`),
      async ready(page, run) {
        await rowWith(page, `${run.tag}원본`).getByRole('button', { name: '수정' }).click();
        await fillEntry(page, { memo: run.tag });
        return button(page, '수정');
      },
      answered: hidden,
      stored,
    },
    {
      name: `${book.name} 삭제`,
      ...on,
      write: writes('DELETE', new RegExp(`^/api/${book.route}/\\d+$`)),
      async setup(run) {
        await book.add(`${run.tag}이웃`, lastDays(run));
        await book.add(`${run.tag}삭제`, lastDays(run));
      },
      ready: (page, run) => rowWith(page, `${run.tag}삭제`).getByRole('button', { name: '삭제' }),
      questions: 1,
      answered: (page) => notice(page, book.deleted),
      stored: async (run) => 2 - (await book.count(`${run.tag}삭제`)) - (await book.count(`${run.tag}이웃`)),
    },
  ];
};

// Each case: the screen, the write it sends, what is set up through the routes before the
// screen opens, how the button is made ready (answering the button to press), the screen's
// answer, and how many records the press stored (or removed). `run.tag` names this press's
// records; `run.press` counts the presses of the case from 0.

/** The offering and expense books, and the journal. */
export const BOOKS = () => [
  ...bookCases({
    name: 'offering',
    path: '/donations',
    screen: 'donation',
    route: 'donations',
    addButton: '헌금 등록',
    item: { label: '헌금 항목', name: `${TAG}수입` },
    party: (dialog) => dialog.getByLabel('헌금자 이름').fill(`${TAG}헌금자`),
    deleted: '헌금이 삭제되었습니다.',
    add: addDonation,
    count: donations,
  }),
  ...bookCases({
    name: 'expense',
    path: '/expenses',
    screen: 'expense',
    route: 'expenses',
    addButton: '지출 등록',
    item: { label: '지출 항목', name: `${TAG}지출` },
    deleted: '지출이 삭제되었습니다.',
    add: addExpense,
    count: expenses,
  }),
  {
    name: 'manual journal entry 등록',
    path: '/journal',
    scripts: [storedPeriod('journal', PERIOD)],
    write: writes('POST', /^\/api\/journal\/?$/),
    async ready(page, run) {
      await page.getByRole('button', { name: '분개 등록' }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByText('분개 항목').waitFor();
      await dialog.getByLabel('날짜').fill(`${YEAR}-03-07`);
      await dialog.getByRole('textbox', { name: /^적요/ }).fill(run.tag);
      await chooseLineAccount(page, 0, `${TAG}지출`);
      await dialog.locator('input[aria-label="차변"]').nth(0).fill('5000');
      await chooseLineAccount(page, 1, `${TAG}수입`);
      await dialog.locator('input[aria-label="대변"]').nth(1).fill('5000');
      return dialog.getByRole('button', { name: '등록', exact: true });
    },
    answered: (page) => page.getByRole('dialog').waitFor({ state: 'hidden' }),
    stored: async (run) => (await rowsOf('/api/journal', inYear)).filter((r) => r.description === run.tag).length,
  },
  {
    name: 'journal review switch',
    path: '/journal',
    scripts: [storedPeriod('journal', PERIOD)],
    write: writes('PUT', /^\/api\/journal\/\d+\/review$/),
    // The newest entry, on the journal's first page.
    setup: (run) => journalEntry(base, run.tag, `${YEAR}-12-30`, expense, income),
    ready: (page, run) => rowWith(page, run.tag).getByRole('button', { name: '검토완료' }),
    answered: (page) => page.getByText('검토완료로 변경했습니다.').waitFor(),
    // A second switch would take the review back.
    stored: async (run) => Number((await rowsOf('/api/journal', inYear)).find((r) => r.description === run.tag).is_approved),
  },
];

/** The chart of accounts, the members and the church profile. */
export const PEOPLE = () => [
  {
    name: 'account 추가',
    path: '/accounts',
    write: writes('POST', /^\/api\/accounts\/?$/),
    async ready(page, run) {
      await page.getByRole('button', { name: '추가', exact: true }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByText('자동 생성 코드:').waitFor();
      await dialog.getByLabel('항목명').fill(run.tag);
      return dialog.getByRole('button', { name: '추가', exact: true });
    },
    answered: (page) => notice(page, '관항목이 추가되었습니다'),
    // A burst that goes on after the dialog has closed lands on a 관's edit icon beneath it,
    // and then on the 수정 of the dialog that opens.
    stored: async (run) => (await rowsOf('/api/accounts', { account_type: 'income' })).filter((r) => r.account_name === run.tag).length,
  },
  {
    name: 'account 삭제',
    path: '/accounts',
    write: writes('DELETE', /^\/api\/accounts\/\d+$/),
    async setup(run) {
      // Two 관 side by side at the top of the tree: the second moves up under the pointer.
      for (const [end, name] of [['0', '삭제'], ['1', '이웃']]) {
        await api(base, 'POST', '/api/accounts', {
          body: { account_type: 'income', level: 1, account_code: `009900${run.press}${end}`, account_name: `${run.tag}${name}` },
        });
      }
    },
    ready: (page, run) => page.getByTestId('gwan-card').filter({ hasText: `${run.tag}삭제` }).getByRole('button', { name: '삭제' }),
    questions: 1,
    answered: (page) => notice(page, '관항목이 삭제되었습니다'),
    stored: async (run) => {
      const names = (await rowsOf('/api/accounts', { account_type: 'income' })).map((r) => r.account_name);
      return 2 - names.filter((name) => name === `${run.tag}삭제` || name === `${run.tag}이웃`).length;
    },
  },
  {
    name: 'member 등록',
    path: '/members',
    write: writes('POST', /^\/api\/members\/?$/),
    async ready(page, run) {
      await page.getByRole('button', { name: '교인 등록' }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByLabel('이름').fill(run.tag);
      return dialog.getByRole('button', { name: '등록', exact: true });
    },
    answered: (page) => page.getByRole('dialog').waitFor({ state: 'hidden' }),
    stored: async (run) => (await rowsOf('/api/members')).filter((r) => r.name === run.tag).length,
  },
  {
    name: 'member 삭제',
    path: '/members',
    write: writes('DELETE', /^\/api\/members\/\d+$/),
    setup: (run) => api(base, 'POST', '/api/members', { body: { name: run.tag } }),
    async ready(page, run) {
      await rowWith(page, run.tag).getByRole('button', { name: '삭제' }).click();
      return page.getByRole('dialog').getByRole('button', { name: '삭제', exact: true });
    },
    answered: (page) => notice(page, '교인을 삭제했습니다.'),
    stored: async (run) => 1 - (await rowsOf('/api/members')).filter((r) => r.name === run.tag).length,
  },
  {
    name: 'church profile 저장',
    path: '/church-settings',
    write: writes('PUT', /^\/api\/settings\/church$/),
    async ready(page, run) {
      const name = page.getByLabel('교회명');
      await name.and(page.locator(':enabled')).waitFor();
      await name.fill(run.tag);
      return page.getByRole('button', { name: '저장' });
    },
    answered: (page) => notice(page, '교회 정보가 저장됐습니다.'),
    stored: async (run) => Number((await api(base, 'GET', '/api/settings/church')).name === run.tag),
  },
];

/** The budget and the donation receipt. */
export const PLANS = () => [
  {
    name: 'budget row 저장',
    path: '/budget',
    write: writes('POST', /^\/api\/budgets\/?$/),
    async ready(page, run) {
      await openBudget(page);
      await page.locator(`tr[data-account-id="${expense.id}"]`).getByLabel('예산').fill(String(70000 + run.press));
      return budgetButton(page, expense, '저장');
    },
    answered: (page) => notice(page, '예산을 저장했습니다.'),
    stored: async (run) => Number((await budgetOf(expense)).planned_amount === 70000 + run.press),
  },
  {
    name: 'budget 전체 저장',
    path: '/budget',
    write: writes('POST', /^\/api\/budgets\/?$/),
    async ready(page, run) {
      await openBudget(page);
      await page.locator(`tr[data-account-id="${expense.id}"]`).getByLabel('예산').fill(String(80000 + run.press));
      return page.getByRole('button', { name: '전체 저장' });
    },
    answered: (page) => notice(page, '1개 예산을 저장했습니다.'),
    stored: async (run) => Number((await budgetOf(expense)).planned_amount === 80000 + run.press),
  },
  {
    name: 'budget row 삭제',
    path: '/budget',
    write: writes('DELETE', /^\/api\/budgets\/\d+$/),
    setup: () => api(base, 'POST', '/api/budgets', { body: { account_id: planned.id, budget_year: YEAR, planned_amount: 55000 } }),
    async ready(page) {
      await openBudget(page);
      const remove = budgetButton(page, planned, '삭제');
      await remove.and(page.locator(':enabled')).waitFor();
      return remove;
    },
    answered: (page) => notice(page, '예산을 삭제했습니다.'),
    stored: async () => Number(!(await budgetOf(planned)).budget_id),
  },
  {
    name: 'receipt saved after its print',
    path: '/tax-receipt',
    // The print dialog is answered as soon as it opens: each print ends in its after-print event.
    scripts: [
      {
        script: () => {
          window.print = () => setTimeout(() => window.dispatchEvent(new Event('afterprint')));
        },
      },
    ],
    write: writes('POST', /^\/api\/tax-receipts\/?$/),
    async ready(page) {
      await page.getByRole('combobox').first().click();
      await page.getByRole('option', { name: new RegExp(`${TAG}영수`) }).click();
      await page.getByRole('combobox').nth(1).filter({ hasText: `${YEAR}년` }).waitFor();
      await page.getByText('합계: 30,000원 / 1건').waitFor();
      const print = page.getByRole('button', { name: '인쇄', exact: true });
      await print.and(page.locator(':enabled')).waitFor();
      return print;
    },
    questions: 1,
    // The save follows the print, once its layout is ready.
    answered: (page) => answerTo(page, writes('POST', /^\/api\/tax-receipts\/?$/)),
    stored: async () => Number((await api(base, 'GET', '/api/tax-receipts/next-serial', { params: { year: YEAR, member_id: member.id } })).reused),
  },
];

/** Excel, and the system settings last: the reset empties the books. */
export const EXCHANGE = () => [
  {
    name: 'Excel import 불러오기',
    path: '/donations',
    scripts: [storedPeriod('donation', PERIOD)],
    write: writes('POST', /^\/api\/donations\/?$/),
    async ready(page, run) {
      await page.getByRole('button', { name: '엑셀 불러오기' }).click();
      const rows = [
        ['날짜', '성명', '항목', '금액', '메모'],
        [`${YEAR}-04-01`, `${TAG}엑셀`, `${TAG}수입`, 4000, run.tag],
      ];
      await page.setInputFiles('input[type=file]', xlsxFile('헌금.xlsx', '헌금', rows));
      await page.getByText('미리보기 (총 1개 행)').waitFor();
      return page.getByRole('button', { name: '불러오기', exact: true });
    },
    answered: (page) => notice(page, '업로드 완료'),
    stored: (run) => donations(run.tag),
  },
  {
    name: 'Excel export',
    path: '/donations',
    scripts: [storedPeriod('donation', PERIOD)],
    write: writes('POST', /^\/api\/export\/excel$/),
    // Saved in place of the native side, which would write into the user's downloads.
    reply: okReply({ path: '/tmp/헌금관리.xlsx' }),
    ready: (page) => page.getByRole('button', { name: '엑셀 내보내기' }),
    answered: (page) => notice(page, '엑셀 파일을 저장했습니다.'),
  },
  {
    name: 'backup',
    path: '/settings',
    write: writes('POST', /^\/api\/backup\/save$/),
    async ready(page, run) {
      run.before = await backupFiles(base);
      return page.getByRole('button', { name: '데이터 백업' });
    },
    answered: (page) => page.getByText(/^백업 완료: /).waitFor(),
    stored: async (run) => (await backupFiles(base)) - run.before,
  },
  {
    name: 'restore',
    path: '/settings',
    write: writes('POST', /^\/api\/backup\/restore$/),
    async ready(page) {
      const { saved_path: saved } = await api(base, 'POST', '/api/backup/save');
      await answerRestorePick(page, saved);
      return page.getByRole('button', { name: '복원 파일 선택' });
    },
    questions: 1,
    answered: (page) => page.getByText('데이터베이스를 복원했습니다. 화면을 새로고침해 확인하십시오.').waitFor(),
    stored: async () => (await rowsOf('/api/members')).filter((r) => r.name === `${TAG}영수`).length,
  },
  {
    name: 'version 3.1 import',
    path: '/settings',
    write: writes('POST', /^\/api\/backup\/import-v31$/),
    async ready(page) {
      const junk = join(own.root, 'old.sqlite');
      writeFileSync(junk, 'not a database');
      // Each click opens the file chooser, which hands over the file at once.
      page.on('filechooser', (chooser) => void chooser.setFiles(junk));
      return page.getByRole('button', { name: 'V3.1 DB 파일 선택' });
    },
    questions: 1,
    failure: "V3.1 DB 가져오기 실패: The uploaded file is damaged or is not this program's books: file is not a database",
    answered: (page) => page.getByText("V3.1 DB 가져오기 실패: The uploaded file is damaged or is not this program's books: file is not a database").waitFor(),
    stored: async () => (await rowsOf('/api/members')).filter((r) => r.name === `${TAG}영수`).length,
  },
  {
    name: 'test data',
    path: '/settings',
    write: writes('POST', /^\/api\/settings\/generate-dummy-data$/),
    ready: (page) => page.getByRole('button', { name: '테스트 데이터 생성' }),
    questions: 1,
    answered: (page) => page.getByText(/^Dummy data created/).waitFor(),
    stored: async () => (await rowsOf('/api/members')).filter((r) => r.member_code === 'T25M0001').length,
  },
  {
    name: 'reset',
    path: '/settings',
    write: writes('POST', /^\/api\/backup\/reset-clean$/),
    ready: (page) => page.getByRole('button', { name: 'DB 초기화' }),
    questions: 1,
    answered: (page) => page.getByText(/^DB를 기본 상태로 초기화했습니다\./).waitFor(),
    stored: async () => Number((await rowsOf('/api/members')).length === 0),
  },
];

/** Presses each button of `cases` as a hand does, on a bridge and a data root of its own. */
export function pressAsAHand(title, cases) {
  describe(title, () => {
  before(async () => {
    own = await startOwnBridge();
    base = own.base;
    income = await leafAccount(base, 'income', `${TAG}수입`);
    expense = await leafAccount(base, 'expense', `${TAG}지출`);
    planned = await leafAccount(base, 'expense', `${TAG}계획`);
    member = await api(base, 'POST', '/api/members', { body: { name: `${TAG}영수` } });
    await api(base, 'POST', '/api/donations', {
      body: { member_id: member.id, account_id: income.id, amount: 30000, donation_date: `${YEAR}-02-01` },
    });
    browser = await launch(base, { viewport: { width: 1180, height: 900 } });
  });
  after(async () => {
    await browser?.close();
    await own?.stop();
  });

  for (const [index, entry] of cases().entries()) {
    MACHINES.forEach((machine, m) => {
      PRESSES.forEach((press, k) => {
        it(`${entry.name}, ${press.name}${machine.name}: one write, one record, no error`, async () => {
          const run = { tag: `${TAG}c${index}m${m}p${k}`, press: m * PRESSES.length + k };
          await entry.setup?.(run);
          const page = await browser.page(entry.path, { scripts: [...(entry.scripts ?? []), ...(machine.scripts ?? [])] });
          try {
            await pressOnce(page, entry, press, machine, run);
          } finally {
            await page.close();
          }
        });
      });
    });
  }
});
}

/** Makes the case's button ready, presses it as `press` says on `machine`, and checks what it did. */
async function pressOnce(page, entry, press, machine, run) {
  const asked = answerDialogs(page);
  const answers = countAnswers(page);
  const target = await entry.ready(page, run);
  // The hand reads what it made ready (a dialog it opened, the file it chose) before it presses:
  // the gesture that opened a dialog is over.
  await handPause(page);
  await holdWrites(page, entry.write, press.holdMs, entry.reply);
  await target.scrollIntoViewIfNeeded();
  await target.and(page.locator(':enabled')).waitFor();
  // A hand presses a button it sees at rest: the screen's reads answered and the button no
  // longer moving.
  await eventually(() => answers.count === page.requests.length, 5000);
  const box = await restingBox(target);
  // What each press landed on, to tell a press that missed from one the screen dropped.
  await page.evaluate(() => {
    window.pressedOn = [];
    const name = (element) => `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''} "${(element.textContent ?? '').slice(0, 24)}"`;
    document.addEventListener('pointerdown', (event) => window.pressedOn.push(name(event.target)), true);
  });
  await machine.slow?.(page);
  const sentBefore = page.requests.length;
  // Watched from the first click: a notice may come and go while the burst goes on.
  const answer = entry.answered?.(page);
  await press.press(page, { x: box.x + box.width / 2, y: box.y + box.height / 2 }, target);
  const writesSent = () => page.requests.slice(sentBefore).filter((request) => request.method !== 'GET');
  // The write goes out and is answered, however loaded the machine.
  const answeredWrite = () => writesSent().length > 0 && answers.count === page.requests.length;
  assert.ok(
    await eventually(answeredWrite, 60000),
    `${entry.name}: no write sent and answered (${answers.count} of ${page.requests.length} answered; asked ${JSON.stringify(asked)}; ` +
      `pressed on ${JSON.stringify([...new Set(await page.evaluate(() => window.pressedOn ?? []).catch(() => []))])})`,
  );
  // A burst that goes on after the answer is also a click away from its notice, which
  // then closes at once, and a second Enter may open a dialog again: what counts is one
  // write, one record, no error and no dialog opened again.
  await Promise.race([answer?.catch(() => undefined), sleep(press.burst || press.keys ? 5000 : 60000)]);
  // A press the screen took late would send its write within the pause after the presses,
  // or once the page's main thread has caught up with what is queued on it.
  await sleep(800);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  assert.ok(await eventually(() => answers.count === page.requests.length), `${entry.name}: a request was not answered`);
  const sent = writesSent();
  assert.equal(sent.length, 1, `${entry.name}: sent ${JSON.stringify(sent.map((r) => `${r.method} ${r.path}`))}`);
  assert.ok(entry.write(sent[0]), `${entry.name}: sent ${sent[0].method} ${sent[0].path}`);
  if (entry.stored) assert.equal(await entry.stored(run), 1, `${entry.name}: stored records`);
  if (entry.questions !== undefined) assert.equal(asked.length, entry.questions, `${entry.name}: asked ${JSON.stringify(asked)}`);
  const shown = (await errorsShown(page)).filter((text) => text !== entry.failure);
  assert.deepEqual(shown, [], `${entry.name}: errors shown`);
  assert.deepEqual(page.errors, []);
  if (machine.stalled) assert.equal(await machine.stalled(page), 700, 'the page did not stall after the reply');
  if (press.keys) {
    // The key that submitted a dialog opens nothing again, such as the dialog of the button
    // that gets the focus back when it closes.
    const reopened = await page
      .getByRole('dialog')
      .first()
      .waitFor({ state: 'hidden', timeout: 30000 })
      .then(() => false, () => true);
    assert.ok(!reopened, `${entry.name}: a dialog is open after the double Enter: ${reopened && (await page.getByRole('dialog').first().innerText())}`);
  }
}
