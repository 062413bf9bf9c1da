// A write answered after the user moved on, and an export pressed while a
// screen loads. A save, delete, switch or import whose reply comes after the
// period, year or tab was changed reloads what the screen shows now: the new
// key's rows and figures stand, and the screen never says it is loading for
// good. The export, like the print, is refused while the figures it would
// write are not yet the ones the screen names.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  account,
  acceptDialogs,
  answerSave,
  api,
  byFields,
  bySearch,
  byYear,
  choose,
  countUnsettled,
  dataPeriodOf,
  eventually,
  handPause,
  launch,
  leafAccount,
  rowWith,
  savedRows,
  startOwnBridge,
  storedPeriod,
  xlsxFile,
} from '../support.mjs';

const TAG = `R${Date.now().toString(36)}`;
// Two years of the own bridge's books, each with figures found nowhere in the other's.
const OLD = 2025;
const NEW = 2026;
const MARKS = { [OLD]: { income: 11111, expense: 3333 }, [NEW]: { income: 22222, expense: 4444 } };
// Rows of the first year that the writes delete, the offering under an account of its own so
// that the first year's figure of every screen stays the same before and after.
const DELETED = { donation: 5555, expense: 6666 };
const LOADING = ['데이터를 불러오는 중...', '불러오는 중...'];

const won = (amount) => amount.toLocaleString('ko-KR');


/** Waits until every reply that came has been taken in by the page and the page has drawn after it. */
async function settled(page) {
  await page.waitForFunction(() => window.unsettledCalls === 0, null, { polling: 'raf' });
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
}

/** The year a request is for, from its parameters; null for one that names none. */
function yearOf(request) {
  const { year, start_date: start, date } = request.params ?? {};
  const day = String(year ?? start ?? date ?? '');
  return /^\d{4}/.test(day) ? Number(day.slice(0, 4)) : null;
}

/**
 * Holds the replies to the tab's requests that `picks` chooses until
 * `release()`, and lets every later one through. The native side serves a
 * held request at once, only its reply waits; with `reply`, that reply is
 * sent in place of the native side's.
 */
async function hold(page, picks, reply) {
  const waiting = [];
  let open = false;
  await page.route('**/__invoke', async (route) => {
    const request = JSON.parse(route.request().postData()).args?.request;
    if (!request || !picks(request)) return route.fallback();
    const response = reply ? null : await route.fetch();
    if (!open) await new Promise((release) => waiting.push(release));
    if (response) await route.fulfill({ response });
    else await route.fulfill({ contentType: 'application/json', body: JSON.stringify(reply) });
  });
  return {
    /** Waits until a reply is being held. */
    async holding() {
      assert.ok(await eventually(() => waiting.length > 0), 'no request was held');
    },
    release() {
      open = true;
      for (const release of waiting.splice(0)) release();
    },
  };
}

/** The text of the screen's main part (the sidebar and header aside). */
const screenText = (page) => page.locator('main').innerText();

/** Whether the screen says anywhere that it is loading. */
const saysLoading = async (page) => {
  const text = await screenText(page);
  return LOADING.some((words) => text.includes(words));
};

const byBudgetYear = async (page, year) => {
  await page.getByLabel('회계연도').fill(String(year));
  await page.getByRole('button', { name: '조회' }).click();
};
const byTab = (page, tab) => page.getByRole('tab', { name: tab }).click();
const pickMember = (page) => choose(page, /교인 선택/, new RegExp(`${TAG}교인`));

const visible = (page, text) => page.getByText(text).filter({ visible: true }).first().waitFor();
const isRequest = (method, path) => (request) => request.method === method && request.path.startsWith(path);

describe('writes answered after a change of key, and exports during a load', () => {
  let own;
  let browser;
  const names = { income: `${TAG}헌금`, expense: `${TAG}관리비`, other: `${TAG}기타`, spare: `${TAG}빈관` };
  before(async () => {
    own = await startOwnBridge();
    browser = await launch(own.base);
    await browser.warm('/');
    const income = await leafAccount(own.base, 'income', names.income);
    const expense = await leafAccount(own.base, 'expense', names.expense);
    const other = await account(own.base, 'income', names.other);
    await account(own.base, 'income', names.spare);
    const member = await api(own.base, 'POST', '/api/members', { body: { name: `${TAG}교인` } });
    const offering = (day, amount, into = income) =>
      api(own.base, 'POST', '/api/donations', { body: { donation_date: day, member_id: member.id, account_id: into.id, amount } });
    const spending = (day, amount) =>
      api(own.base, 'POST', '/api/expenses', { body: { expense_date: day, description: `${TAG}지출`, account_id: expense.id, amount } });
    for (const year of [OLD, NEW]) {
      await offering(`${year}-06-15`, MARKS[year].income);
      await spending(`${year}-06-20`, MARKS[year].expense);
    }
    await offering(`${OLD}-03-03`, DELETED.donation, other);
    await spending(`${OLD}-03-04`, DELETED.expense);
  });
  after(async () => {
    await browser.close();
    await own.stop();
  });

  /**
   * The writes: the screen, where it opens and what it shows there (`shows`),
   * the write whose reply is held (`writes`, sent by `act`), the change of key
   * made meanwhile (`change`, handed the held data period where there is one)
   * and what the new key shows and must not, and the request that lists what
   * the screen shows. 결산's import keeps its dialog
   * over the screen, so its key changes as the opening data period answers.
   */
  const WRITES = [
    {
      name: '헌금관리: a delete',
      path: '/donations',
      stored: 'donations',
      shows: won(DELETED.donation),
      writes: isRequest('DELETE', '/api/donations/'),
      act: (page) => rowWith(page, `${won(DELETED.donation)}원`).getByRole('button', { name: '삭제' }).click(),
      change: (page) => bySearch(page, NEW),
      showsAfter: won(MARKS[NEW].income),
      gone: won(MARKS[OLD].income),
      lists: isRequest('GET', '/api/donations/'),
    },
    {
      name: '지출관리: a delete',
      path: '/expenses',
      stored: 'expenses',
      shows: won(DELETED.expense),
      writes: isRequest('DELETE', '/api/expenses/'),
      act: (page) => rowWith(page, `${won(DELETED.expense)}원`).getByRole('button', { name: '삭제' }).click(),
      change: (page) => bySearch(page, NEW),
      showsAfter: won(MARKS[NEW].expense),
      gone: won(MARKS[OLD].expense),
      lists: isRequest('GET', '/api/expenses/'),
    },
    {
      name: '분개장: a review switch',
      path: '/journal',
      stored: 'journal',
      shows: won(MARKS[OLD].income),
      writes: isRequest('PUT', '/api/journal/'),
      act: (page) => rowWith(page, won(MARKS[OLD].income)).getByRole('button', { name: /^검토(완료|취소)$/ }).click(),
      change: (page) => byFields(page, NEW),
      showsAfter: won(MARKS[NEW].income),
      gone: won(MARKS[OLD].income),
      lists: isRequest('GET', '/api/journal/'),
    },
    {
      name: '예산관리: a row saved',
      path: '/budget',
      shows: won(MARKS[OLD].income),
      writes: isRequest('POST', '/api/budgets/'),
      act: async (page) => {
        const row = rowWith(page, names.income).first();
        await row.getByRole('spinbutton').fill('500000');
        await row.getByRole('button', { name: '저장' }).click();
      },
      change: (page) => byBudgetYear(page, NEW),
      showsAfter: won(MARKS[NEW].income),
      gone: won(MARKS[OLD].income),
      lists: isRequest('GET', '/api/budgets/'),
    },
    {
      name: '관항목관리: a delete',
      path: '/accounts',
      shows: names.spare,
      writes: isRequest('DELETE', '/api/accounts/'),
      act: (page) => page.getByTestId('gwan-card').filter({ hasText: names.spare }).getByRole('button', { name: '삭제' }).first().click(),
      change: (page) => byTab(page, '지출 관항목'),
      showsAfter: `${names.expense}관`,
      gone: `${names.income}관`,
      lists: isRequest('GET', '/api/accounts/'),
    },
    {
      name: '결산: an import',
      path: '/settlement',
      // Opens on this year; the data period, held, names the other.
      from: NEW,
      heldPeriod: true,
      shows: won(MARKS[NEW].income),
      writes: isRequest('POST', '/api/donations/'),
      act: async (page) => {
        await page.getByRole('button', { name: '엑셀 불러오기' }).click();
        const rows = [
          ['구분', '날짜', '계정', '금액'],
          // Into a year that no figure of these tests sums.
          ['수입', `${OLD - 1}-07-01`, names.income, 777],
        ];
        await page.setInputFiles('input[type=file]', xlsxFile('결산.xlsx', '가져오기', rows));
        await page.getByText('미리보기 (총 1개 행)').waitFor();
        await page.getByRole('button', { name: '불러오기', exact: true }).click();
      },
      change: (page, period) => period.release(),
      showsAfter: won(MARKS[OLD].income),
      gone: won(MARKS[NEW].income),
      lists: isRequest('GET', '/api/donations/'),
    },
  ];

  for (const screen of WRITES) {
    it(`${screen.name} answered after a change of key leaves the new key's figures, loaded`, async () => {
      const scripts = [countUnsettled];
      if (screen.stored) scripts.push(storedPeriod(screen.stored, { start: `${OLD}-01-01`, end: `${OLD}-12-31` }));
      const page = await browser.page('/', { scripts, answers: { '/api/settings/data-period': dataPeriodOf(OLD) } });
      // Nothing of the first screen is left to be held.
      await settled(page);
      acceptDialogs(page);
      const period = screen.heldPeriod
        ? await hold(page, (request) => request.path === '/api/settings/data-period', dataPeriodOf(OLD)())
        : null;
      const write = await hold(page, screen.writes);
      await page.goto(own.base + screen.path);
      await visible(page, screen.shows);

      await screen.act(page);
      await write.holding();
      await screen.change(page, period);
      await visible(page, screen.showsAfter);

      const listed = page.requests.length;
      write.release();
      // The write's own reload has gone out and every reply has been taken in.
      assert.ok(await eventually(() => page.requests.slice(listed).some(screen.lists)), `${screen.name}: nothing was listed after the write`);
      await settled(page);
      const text = await screenText(page);
      assert.ok(!(await saysLoading(page)), `${screen.name}: the screen says it is loading with nothing left to load:\n${text}`);
      assert.ok(text.includes(screen.showsAfter), `${screen.name}: the new key's figures are gone`);
      assert.ok(!text.includes(screen.gone), `${screen.name}: the figures of the key left behind are back`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  /**
   * The exports: where the screen opens, what is done first and what it then
   * shows, the change of key (none: the opening load itself is held) and the
   * requests of the new key's load that are held, and what the workbook of
   * the new key holds and must not hold.
   */
  const forNew = (request) => yearOf(request) === NEW;
  const EXPORTS = [
    { name: '헌금관리', path: '/donations', stored: 'donations', change: bySearch },
    { name: '지출관리', path: '/expenses', stored: 'expenses', change: bySearch, side: 'expense' },
    { name: '현금출납부', path: '/cashbook', stored: 'cashbook', change: bySearch },
    { name: '개인별헌금', path: '/individual-donations', first: pickMember, change: byFields },
    { name: '가족별헌금', path: '/family-donations', change: byFields },
    { name: '기간별집계', path: '/period-summary', change: byFields },
    { name: '항목별집계', path: '/item-summary', change: byFields },
    { name: '월간집계', path: '/monthly-summary', change: byYear('연도') },
    { name: '결산', path: '/settlement', change: byYear('연도') },
    { name: '보고서', path: '/reports', change: byYear('연도') },
  ]
    .map((screen) => {
      const side = screen.side ?? 'income';
      return { ...screen, shows: won(MARKS[OLD][side]), holds: forNew, has: MARKS[NEW][side], not: MARKS[OLD][side] };
    })
    .concat([
      {
        name: '관항목관리',
        path: '/accounts',
        shows: `${names.income}관`,
        change: (page) => byTab(page, '지출 관항목'),
        holds: (request) => request.path === '/api/accounts/' && request.params?.account_type === 'expense',
        has: names.expense,
        not: names.income,
      },
      { name: '교인관리', path: '/members', holds: (request) => request.path === '/api/members/', has: `${TAG}교인` },
      { name: '연간집계', path: '/annual-summary', holds: (request) => yearOf(request) !== null, has: MARKS[NEW].income },
    ]);

  for (const screen of EXPORTS) {
    it(`${screen.name}: an export pressed while the figures load saves nothing, and then the new figures`, async () => {
      const scripts = [countUnsettled];
      if (screen.stored) scripts.push(storedPeriod(screen.stored, { start: `${OLD}-01-01`, end: `${OLD}-12-31` }));
      const page = await browser.page('/', { scripts, answers: { '/api/settings/data-period': dataPeriodOf(OLD) } });
      // Nothing of the first screen is left to be held.
      await settled(page);
      const saved = await answerSave(page);
      const load = await hold(page, screen.holds);
      await page.goto(own.base + screen.path);
      if (screen.first) await screen.first(page);
      if (screen.change) {
        await visible(page, screen.shows);
        await screen.change(page, NEW);
      }
      await load.holding();
      await page.getByText(/불러오는 중/).filter({ visible: true }).first().waitFor();

      // A hand presses where the button stands, on screen.
      const button = page.getByRole('button', { name: '엑셀 내보내기' });
      await button.scrollIntoViewIfNeeded();
      const box = await button.boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      load.release();
      await settled(page);
      assert.deepEqual(
        saved.map((request) => savedRows(request.body)),
        [],
        `${screen.name}: a workbook was saved while the screen loaded`,
      );

      await handPause(page);
      await button.click();
      await page.getByRole('alert').filter({ hasText: '엑셀 파일을 저장했습니다.' }).waitFor();
      assert.equal(saved.length, 1);
      const cells = savedRows(saved[0].body).flat();
      assert.ok(cells.includes(screen.has), `${screen.name}: the workbook lacks ${screen.has}:\n${JSON.stringify(cells)}`);
      if (screen.not) assert.ok(!cells.includes(screen.not), `${screen.name}: the workbook holds ${screen.not} of the key left behind`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});
