// Every screen that loads by period, year or member, with its requests held
// as on a busy book or a slow PC: it says it is loading (never that there is
// no data), a change of period shows nothing of the period left behind, and
// a reply for a period left behind that comes after the newer one never
// fills the screen.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api, byFields, bySearch, byYear, choose, countUnsettled, dataPeriodOf, eventually, launch, leafAccount, startOwnBridge, storedPeriod } from '../support.mjs';

const TAG = `P${Date.now().toString(36)}`;
// Two years of the own bridge's books, each with figures found nowhere in the other's.
const OLD = 2025;
const NEW = 2026;
const MARKS = { [OLD]: { income: '11,111', expense: '3,333' }, [NEW]: { income: '22,222', expense: '4,444' } };
const NO_DATA = ['데이터가 없습니다', '자료 없음'];


/** The year a request is for, from its parameters; null for one that names none. */
function yearOf(request) {
  const { year, start_date: start, date } = request.params ?? {};
  const day = String(year ?? start ?? date ?? '');
  return /^\d{4}/.test(day) ? Number(day.slice(0, 4)) : null;
}

/**
 * Holds the tab's requests that `holds` picks (those for a year, unless told)
 * until their year is let through; a year let through passes at once, held
 * ones and later ones alike, until it is held again.
 */
async function gate(page, holds = (request) => yearOf(request) !== null) {
  const open = new Set();
  const waiting = [];
  const passes = (request) => open.has('all') || open.has(yearOf(request));
  await page.route('**/__invoke', async (route) => {
    const request = JSON.parse(route.request().postData()).args?.request;
    if (!request || !holds(request)) return route.fallback();
    if (!passes(request)) await new Promise((release) => waiting.push({ request, release }));
    const response = await route.fetch();
    await route.fulfill({ response });
  });
  return {
    /** Lets the year's requests through (or every request, for 'all'). */
    let(year) {
      open.add(year);
      for (const entry of waiting.filter(({ request }) => passes(request))) {
        waiting.splice(waiting.indexOf(entry), 1);
        entry.release();
      }
    },
    hold(year) {
      open.delete(year);
    },
    /** Whether a request for the year is being held. */
    holding: (year) => waiting.some(({ request }) => yearOf(request) === year),
  };
}

/** Waits until every reply that came has been taken in by the page and the page has drawn after it. */
async function settled(page) {
  await page.waitForFunction(() => window.unsettledCalls === 0, null, { polling: 'raf' });
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
}

/** The text of the screen's main part (the sidebar and header aside). */
const screenText = (page) => page.locator('main').innerText();

const pickMember = (page) => choose(page, /교인 선택/, new RegExp(`${TAG}교인`));
const byBudgetYear = async (page, year) => {
  await page.getByLabel('회계연도').fill(String(year));
  await page.getByRole('button', { name: '조회' }).click();
};

/**
 * The screens: where they open, what they show while loading, the figure of a
 * year they show (income, unless told), how the period is changed, what is done
 * first (choosing the member), and the year they open on and the one they change
 * to (the old and the new, unless told).
 */
const SCREENS = [
  { name: '헌금관리', path: '/donations', stored: 'donations', loading: '데이터를 불러오는 중...', change: bySearch },
  { name: '지출관리', path: '/expenses', stored: 'expenses', loading: '데이터를 불러오는 중...', change: bySearch, mark: 'expense' },
  { name: '현금출납부', path: '/cashbook', stored: 'cashbook', loading: '데이터를 불러오는 중...', cards: true, change: bySearch },
  { name: '분개장', path: '/journal', stored: 'journal', loading: '데이터를 불러오는 중...', change: byFields },
  {
    name: '개인별헌금',
    path: '/individual-donations',
    loading: '데이터를 불러오는 중...',
    cards: true,
    change: byFields,
    first: pickMember,
  },
  { name: '가족별헌금', path: '/family-donations', loading: '데이터를 불러오는 중...', cards: true, change: byFields },
  { name: '기간별집계', path: '/period-summary', loading: '데이터를 불러오는 중...', cards: true, change: byFields },
  { name: '항목별집계', path: '/item-summary', loading: '데이터를 불러오는 중...', change: byFields },
  { name: '월간집계', path: '/monthly-summary', loading: '불러오는 중...', cards: true, change: byYear('연도') },
  { name: '결산', path: '/settlement', loading: '불러오는 중...', cards: true, change: byYear('연도') },
  { name: '예산관리', path: '/budget', loading: '데이터를 불러오는 중...', cards: true, change: byBudgetYear },
  { name: '보고서', path: '/reports', loading: '데이터를 불러오는 중...', cards: true, change: byYear('연도') },
  // Its years run back from the default year.
  { name: '연말정산', path: '/tax-receipt', loading: '합계: 불러오는 중...', change: byYear('과세연도'), first: pickMember, years: [NEW, OLD] },
];

describe('screens that load by period', () => {
  let own;
  let browser;
  before(async () => {
    own = await startOwnBridge();
    browser = await launch(own.base);
    await browser.warm('/');
    const income = await leafAccount(own.base, 'income', `${TAG}헌금`);
    const expense = await leafAccount(own.base, 'expense', `${TAG}관리비`);
    const member = await api(own.base, 'POST', '/api/members', { body: { name: `${TAG}교인` } });
    for (const year of [OLD, NEW]) {
      const amount = (text) => Number(text.replace(',', ''));
      await api(own.base, 'POST', '/api/donations', {
        body: { donation_date: `${year}-06-15`, member_id: member.id, account_id: income.id, amount: amount(MARKS[year].income) },
      });
      await api(own.base, 'POST', '/api/expenses', {
        body: { expense_date: `${year}-06-20`, description: `${TAG}지출`, account_id: expense.id, amount: amount(MARKS[year].expense) },
      });
    }
  });
  after(async () => {
    await browser.close();
    await own.stop();
  });

  /** The figure of `year` that `screen` shows. */
  const mark = (screen, year) => MARKS[year][screen.mark ?? 'income'];

  /** Waits for the screen to say it is loading, and checks it shows no figure of `gone` and says nowhere that there is no data. */
  async function assertLoading(page, screen, gone) {
    await page.getByText(screen.loading, { exact: true }).filter({ visible: true }).first().waitFor();
    if (screen.cards) await page.getByText('불러오는 중...', { exact: true }).filter({ visible: true }).first().waitFor();
    const text = await screenText(page);
    for (const none of NO_DATA) assert.ok(!text.includes(none), `${screen.name} says "${none}" while it loads`);
    if (gone) assert.ok(!text.includes(mark(screen, gone)), `${screen.name} shows ${gone}'s figures under another period`);
  }

  const showing = (page, screen, year) => page.getByText(mark(screen, year)).filter({ visible: true }).first().waitFor();

  for (const screen of SCREENS) {
    const [from, to] = screen.years ?? [OLD, NEW];
    it(`${screen.name}: loading while held, nothing of the period left, and a late reply of it dropped`, async () => {
      const scripts = [countUnsettled];
      if (screen.stored) scripts.push(storedPeriod(screen.stored, { start: `${from}-01-01`, end: `${from}-12-31` }));
      // The data period names the first year, so the screens open on it.
      const page = await browser.page('/', { scripts, answers: { '/api/settings/data-period': dataPeriodOf(from) } });
      const held = await gate(page);
      await page.goto(own.base + screen.path);
      if (screen.first) await screen.first(page);
      await assertLoading(page, screen, null);
      held.let(from);
      await showing(page, screen, from);

      // To the other year, whose load is held: nothing of the first year stands under it.
      await screen.change(page, to);
      await assertLoading(page, screen, from);
      assert.ok(await eventually(() => held.holding(to)), `${screen.name} asked nothing for ${to}`);

      // Back to the first year, answered at once; the other year's reply, let through after it, is dropped.
      await screen.change(page, from);
      await showing(page, screen, from);
      held.let(to);
      await settled(page);
      const text = await screenText(page);
      assert.ok(text.includes(mark(screen, from)), `${screen.name} lost the figures of ${from}`);
      assert.ok(!text.includes(mark(screen, to)), `${screen.name} took a reply of a period left behind`);

      // The other year itself still loads when asked for again.
      await screen.change(page, to);
      await showing(page, screen, to);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  it('교인관리 and 연간집계 say they are loading while their lists are held', async () => {
    for (const [path, holds, loading] of [
      ['/members', (request) => request.path === '/api/members/', '데이터를 불러오는 중...'],
      ['/annual-summary', (request) => yearOf(request) !== null, '데이터를 불러오는 중...'],
    ]) {
      const page = await browser.page('/', { scripts: [countUnsettled] });
      const held = await gate(page, holds);
      await page.goto(own.base + path);
      await page.getByText(loading, { exact: true }).first().waitFor();
      const text = await screenText(page);
      for (const none of NO_DATA) assert.ok(!text.includes(none), `${path} says "${none}" while it loads`);
      held.let('all');
      await page.getByText(path === '/members' ? `${TAG}교인` : MARKS[NEW].income, { exact: false }).first().waitFor();
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  });
});
