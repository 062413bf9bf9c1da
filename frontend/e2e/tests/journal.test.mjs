import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  account,
  api,
  assertFooters,
  BASE,
  countPrints,
  dataPeriodOf,
  eventually,
  freshYear,
  launch,
  printPdf,
  storedPeriod,
  tableRows,
  TODAY,
} from '../support.mjs';

// A past year of its own keeps this file's entries apart from every other test's.
const YEAR = await freshYear(1900, 30);
const TAG = `J${Date.now().toString(36)}`;
const START = `${YEAR}-01-01`;
const END = `${YEAR}-12-31`;

async function openJournal(browser, stored, answers = {}) {
  const page = await browser.page('/journal', { scripts: [countPrints, storedPeriod('journal', stored)], answers });
  await page.getByRole('heading', { name: '분개장' }).waitFor();
  return page;
}

/**
 * Holds each list request of the tab until the test releases it by its days
 * ("start..end"); `answered` lists the days whose replies reached the page.
 */
async function holdLists(page) {
  const held = new Map();
  const answered = [];
  await page.route('**/__invoke', async (route) => {
    const request = JSON.parse(route.request().postData()).args?.request;
    if (request?.path !== '/api/journal/') return route.fallback();
    const days = `${request.params.start_date}..${request.params.end_date}`;
    await new Promise((release) => held.set(days, release));
    const response = await route.fetch();
    await route.fulfill({ response });
    answered.push(days);
  });
  return {
    answered,
    async release(days) {
      assert.ok(await eventually(() => held.has(days)), `no list request for ${days}`);
      held.get(days)();
    },
  };
}

async function chooseAccount(page, lineIndex, name) {
  await page.getByRole('combobox', { name: /계정 선택/ }).nth(lineIndex).click();
  await page.getByRole('option', { name: new RegExp(name) }).click();
}

describe('journal screen', () => {
  let browser;
  let income;
  let expense;
  let donationEntry;
  before(async () => {
    browser = await launch();
    income = await account(BASE, 'income', `${TAG}수입`);
    expense = await account(BASE, 'expense', `${TAG}지출`);
    await api(BASE, 'POST', '/api/donations', {
      body: { donation_date: `${YEAR}-03-05`, donor_name: `${TAG}헌금자`, account_id: income.id, amount: 30000 },
    });
    await api(BASE, 'POST', '/api/journal', {
      body: {
        entry_date: `${YEAR}-04-01`,
        description: `${TAG} 대체`,
        entries: [
          { account_id: expense.id, debit_amount: 5000 },
          { account_id: income.id, credit_amount: 5000 },
        ],
      },
    });
    const listed = await api(BASE, 'GET', '/api/journal', { params: { start_date: START, end_date: END } });
    donationEntry = listed.find((row) => row.entry_type === 'income');
  });
  after(() => browser.close());

  it('fills an empty period from the data period, loads reversed days in order and lists the entries newest first', async () => {
    // Other files write to other years meanwhile, so the screen is told the data period.
    const page = await openJournal(browser, undefined, { '/api/settings/data-period': dataPeriodOf(YEAR) });
    await page.waitForFunction(() => document.querySelector('input[type="date"]')?.value);
    const start = page.getByLabel('시작일');
    const end = page.getByLabel('종료일');
    assert.equal(await start.inputValue(), START);
    assert.equal(await end.inputValue(), END);

    await start.fill(END);
    await end.fill(START);
    // The days are put in order for the request; the fields keep them as typed.
    await page.locator('.data-table').first().getByText(`${TAG} 대체`).waitFor();
    const last = page.requests.filter((r) => r.path === '/api/journal/').at(-1);
    assert.deepEqual(last.params, { start_date: START, end_date: END, limit: 5000 });
    assert.equal(await start.inputValue(), END);
    assert.equal(await end.inputValue(), START);
    assert.equal(await page.evaluate(() => sessionStorage.getItem('journal_startDate')), JSON.stringify(END));

    const rows = await tableRows(page);
    assert.deepEqual(
      rows.map((row) => row.slice(0, 6)),
      [
        [`${YEAR}-04-01`, rows[0][1], `${TAG} 대체`, '5,000원', '수동', '검토중'],
        [`${YEAR}-03-05`, donationEntry.entry_number, `Donation income - ${TAG}헌금자`, '30,000원', '수입', '검토완료'],
      ],
    );
    assert.match(rows[0][1], new RegExp(`^${YEAR}0401-\\d{4}$`));
    assert.match(rows[0][6], /상세\s*검토완료/);
    assert.match(rows[1][6], /상세\s*검토취소/);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('says it is loading while a list is on its way, never lists a period under another\'s days, and drops the load of a period left', async () => {
    const march = `${YEAR}-03-31`;
    const april = `${YEAR}-04-01`;
    const page = await openJournal(browser, { start: START, end: march });
    const lists = await holdLists(page);
    await page.reload();
    const table = page.locator('.data-table').first();
    const body = table.locator('tbody');
    const donation = body.getByText(donationEntry.entry_number);
    const loading = async () => {
      await body.getByText('데이터를 불러오는 중...').waitFor();
      assert.equal(await table.locator('.MuiTablePagination-displayedRows').innerText(), '불러오는 중...');
      assert.equal(await page.getByText('데이터가 없습니다').count(), 0);
    };
    await loading();
    await lists.release(`${START}..${march}`);
    await donation.waitFor();

    // To April and after: the typed start first loads the two days between, then the end the whole rest.
    await page.getByLabel('시작일').fill(april);
    await page.getByLabel('종료일').fill(END);
    await lists.release(`${march}..${april}`);
    await eventually(() => lists.answered.length === 2);
    await loading();
    assert.equal(await donation.count(), 0);

    // Back to the whole year before April's answer: the year's load wins and April's answer is dropped.
    await page.getByLabel('시작일').fill(START);
    await lists.release(`${START}..${END}`);
    await donation.waitFor();
    await body.getByText(`${TAG} 대체`).waitFor();
    await lists.release(`${april}..${END}`);
    assert.ok(await eventually(() => lists.answered.includes(`${april}..${END}`)));
    await page.waitForTimeout(300);
    assert.equal(await donation.count(), 1);
    assert.equal(await page.getByLabel('시작일').inputValue(), START);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('switches the review flag in the list and in the details, and shows the lines', async () => {
    const page = await openJournal(browser, { start: START, end: END });
    await page.locator('.data-table').first().getByText(`${TAG} 대체`).waitFor();
    assert.equal(await page.getByLabel('시작일').inputValue(), START);

    const manualRow = page.locator('.data-table tbody tr', { hasText: `${TAG} 대체` });
    await manualRow.getByRole('button', { name: '검토완료' }).click();
    await page.getByText('검토완료로 변경했습니다.').waitFor();
    await manualRow.getByRole('button', { name: '검토취소' }).waitFor();

    const donationRow = page.locator('.data-table tbody tr', { hasText: donationEntry.entry_number });
    await donationRow.getByRole('button', { name: '상세' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText(`분개장 상세 — ${donationEntry.entry_number}`).waitFor();
    assert.match(await dialog.innerText(), /금액:\s*30,000원/);
    const lines = await dialog.locator('.data-table tbody tr').evaluateAll((rows) =>
      rows.map((row) => [...row.cells].map((cell) => cell.innerText)),
    );
    assert.equal(lines.length, 2);
    assert.deepEqual(lines[0].slice(2), ['30,000원', '—', '—']);
    assert.deepEqual(lines[1].slice(1), [`${TAG}수입`, '—', '30,000원', '—']);

    await dialog.getByRole('button', { name: '검토취소' }).click();
    await page.getByText('검토중으로 되돌렸습니다.').waitFor();
    await dialog.getByRole('button', { name: '검토완료' }).waitFor();
    await dialog.getByRole('button', { name: '닫기' }).click();
    await donationRow.getByText('검토중').waitFor();
    const stored = await api(BASE, 'GET', '/api/journal', { params: { start_date: START, end_date: END } });
    assert.equal(stored.find((row) => row.id === donationEntry.id).is_approved, 0);
    await page.close();
  });

  it('adds a balanced manual entry and shows the native refusal of a removed account', async () => {
    const page = await openJournal(browser, { start: START, end: END });
    await page.locator('.data-table').first().getByText(`${TAG} 대체`).waitFor();
    await page.getByRole('button', { name: '분개 등록' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('분개 항목').waitFor();
    assert.equal(await dialog.getByLabel('날짜').inputValue(), TODAY);
    const save = dialog.getByRole('button', { name: '등록', exact: true });
    const totals = dialog.locator('.journal-form-totals');
    assert.equal(await dialog.getByRole('button', { name: '행 삭제' }).first().isDisabled(), true);

    await dialog.getByLabel('날짜').fill(`${YEAR}-06-30`);
    await dialog.getByRole('textbox', { name: /^적요/ }).fill(`  ${TAG} 결산조정 `);
    await chooseAccount(page, 0, `${TAG}지출`);
    await dialog.locator('input[aria-label="차변"]').nth(0).fill('12000');
    assert.match(await totals.innerText(), /12,000\s+0\s+차이: 12,000/);
    assert.equal(await save.isDisabled(), true);

    await dialog.getByRole('button', { name: '행 추가' }).click();
    assert.equal(await dialog.locator('input[aria-label="차변"]').count(), 3);
    await dialog.locator('input[aria-label="대변"]').nth(2).fill('99');
    await dialog.getByRole('button', { name: '행 삭제' }).nth(2).click();
    assert.equal(await dialog.getByRole('button', { name: '행 삭제' }).first().isDisabled(), true);

    await chooseAccount(page, 1, `${TAG}수입`);
    await dialog.locator('input[aria-label="대변"]').nth(1).fill('12000');
    assert.match(await totals.innerText(), /12,000\s+12,000\s+균형 ✓/);
    await save.click();
    await page.getByText('분개가 등록되었습니다.').waitFor();
    await dialog.waitFor({ state: 'detached' });
    await page.locator('.data-table').first().getByText(`${TAG} 결산조정`).waitFor();
    const stored = await api(BASE, 'GET', '/api/journal', { params: { start_date: `${YEAR}-06-30`, end_date: `${YEAR}-06-30` } });
    assert.equal(stored.length, 1);
    assert.equal(stored[0].description, `${TAG} 결산조정`);
    const lines = await api(BASE, 'GET', `/api/journal/${stored[0].id}/details`);
    assert.deepEqual(
      lines.map((line) => [line.account_id, line.debit_amount, line.credit_amount]),
      [
        [expense.id, 12000, 0],
        [income.id, 0, 12000],
      ],
    );

    // An account removed while the form is open is refused by the native side.
    const spare = await account(BASE, 'expense', `${TAG}임시`);
    await page.getByRole('button', { name: '분개 등록' }).click();
    await dialog.getByText('분개 항목').waitFor();
    await dialog.getByRole('textbox', { name: /^적요/ }).fill(`${TAG} 거절`);
    await chooseAccount(page, 0, `${TAG}임시`);
    await dialog.locator('input[aria-label="차변"]').nth(0).fill('100');
    await chooseAccount(page, 1, `${TAG}수입`);
    await dialog.locator('input[aria-label="대변"]').nth(1).fill('100');
    await api(BASE, 'DELETE', `/api/accounts/${spare.id}`);
    await save.click();
    await page.getByText(`invalid or inactive account_id: ${spare.id}`).waitFor();
    assert.equal(await dialog.isVisible(), true);
    await page.close();
  });

  it('prints the listed entries on A4 with the period in the title', async () => {
    const page = await openJournal(browser, { start: START, end: END });
    await page.locator('.data-table').first().getByText(`${TAG} 대체`).waitFor();
    await page.getByRole('button', { name: '인쇄' }).click({ timeout: 10000 });
    await page.waitForFunction(() => window.printCalls === 1, null, { timeout: 10000 });
    assert.equal(await page.title(), `분개장_${START}_${END}`);
    const printed = await page.locator('#print-root-live').textContent();
    assert.ok(printed.startsWith(`분개장 (${START} ~ ${END})날짜전표번호적요금액유형검토상태`), printed);
    assert.ok(printed.includes(`${TAG} 대체5,000원수동검토완료`), printed);
    assert.ok(printed.includes('1 / 1'), printed);
    await page.close();
  });

  it('lists and prints every entry of a year of 600, more than a reader of the old 500 saw', async () => {
    // A year of its own, taken once this file's first year holds entries.
    const year = await freshYear(1900, 30);
    const two = (n) => String(n).padStart(2, '0');
    const days = Array.from({ length: 600 }, (_, k) => `${year}-${two(1 + (k % 12))}-${two(1 + (k % 28))}`);
    const post = (day, k) =>
      api(BASE, 'POST', '/api/journal', {
        body: {
          entry_date: day,
          description: `${TAG} 대량 ${k}`,
          entries: [
            { account_id: expense.id, debit_amount: 100 + k },
            { account_id: income.id, credit_amount: 100 + k },
          ],
        },
      });
    for (let k = 0; k < days.length; k += 20) await Promise.all(days.slice(k, k + 20).map((day, j) => post(day, k + j)));
    const numbers = (await api(BASE, 'GET', '/api/journal', { params: { start_date: `${year}-01-01`, end_date: `${year}-12-31`, limit: 5000 } })).map(
      (entry) => entry.entry_number,
    );
    assert.equal(numbers.length, 600);

    const page = await openJournal(browser, { start: `${year}-01-01`, end: `${year}-12-31` });
    await page.getByText('1-10 / 총 600건').waitFor();
    // The oldest entry is there too: January's first day leads the list sorted oldest first.
    await page.getByRole('columnheader', { name: '날짜' }).click();
    await page.locator('.data-table tbody tr').first().getByText(`${year}-01-01`).waitFor();
    assert.equal(await page.getByText(/^분개가 많아/).count(), 0);

    const dir = mkdtempSync(join(tmpdir(), 'selvane-journal-'));
    try {
      const pdf = await printPdf(page, dir);
      assert.equal(pdf.title, `분개장_${year}-01-01_${year}-12-31`);
      assert.match(pdf.texts[0], new RegExp(`분개장 \\(${year}-01-01 ~ ${year}-12-31\\)`));
      const counts = numbers.map((number) => pdf.text.split(number).length - 1);
      assert.deepEqual(numbers.filter((_, k) => counts[k] !== 1), [], 'entries not printed exactly once');
      assertFooters(pdf);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
