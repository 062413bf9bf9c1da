import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { account, answerSave, api, BASE, countPrints, freshYear, launch, savedRows, storedPeriod, tableRows, xlsxFile } from '../support.mjs';

// A past year of its own keeps this file's rows apart from every other test's.
const YEAR = await freshYear(1930, 20);
const TAG = `C${Date.now().toString(36)}`;
const START = `${YEAR}-01-01`;
const END = `${YEAR}-12-31`;
const day = (n) => `${YEAR}-02-${String(n).padStart(2, '0')}`;

const rangeText = (page) => page.textContent('.MuiTablePagination-displayedRows');
const wonValue = (text) => Number(text.replace(/[^0-9-]/g, ''));

async function openCashBook(browser, stored) {
  const page = await browser.page('/cashbook', { scripts: [countPrints, storedPeriod('cashbook', stored)] });
  await page.getByRole('heading', { name: '💰 현금출납부' }).waitFor();
  return page;
}

describe('cash book screen', () => {
  let browser;
  before(async () => {
    browser = await launch();
    const income = await account(BASE, 'income', `${TAG}수입`);
    const expense = await account(BASE, 'expense', `${TAG}지출`);
    for (let n = 1; n <= 11; n += 1) {
      await api(BASE, 'POST', '/api/donations', {
        body: { donation_date: day(n), donor_name: `${TAG}-${n}`, account_id: income.id, amount: 1000 * n },
      });
    }
    await api(BASE, 'POST', '/api/expenses', {
      body: { expense_date: day(12), description: `${TAG}-지출`, account_id: expense.id, amount: 100000 },
    });
  });
  after(() => browser.close());

  it('opens on the data period when nothing is stored', async () => {
    const page = await openCashBook(browser);
    await page.waitForFunction(() => document.querySelector('input[type="date"]')?.value);
    assert.match(await page.getByLabel('시작일').inputValue(), /^\d{4}-01-01$/);
    assert.match(await page.getByLabel('종료일').inputValue(), /^\d{4}-12-31$/);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('shows the stored period with its cards, running balances and native paging', async () => {
    const page = await openCashBook(browser, { start: START, end: END });
    await page.locator('.data-table').first().getByText(`${TAG}-지출`).waitFor();
    assert.equal(await rangeText(page), '1-12 / 총 12건');
    // The cards come from their own request, which may answer after the list.
    await page.locator('.cashbook-card').first().getByText('66,000원').waitFor();
    const cards = await page.$$eval('.cashbook-card', (list) => list.map((card) => card.innerText.split('\n').filter(Boolean)));
    assert.deepEqual(cards.slice(0, 3), [
      ['총 수입', '66,000원'],
      ['총 지출', '100,000원'],
      ['순변동', '-34,000원'],
    ]);
    const netColour = await page.$eval('.cashbook-card:nth-child(3) h5', (el) => getComputedStyle(el).color);
    const expenseColour = await page.$eval('.cashbook-card:nth-child(2) h5', (el) => getComputedStyle(el).color);
    const incomeColour = await page.$eval('.cashbook-card:nth-child(1) h5', (el) => getComputedStyle(el).color);
    assert.equal(netColour, expenseColour);
    assert.notEqual(netColour, incomeColour);

    const rows = await tableRows(page);
    assert.deepEqual(rows[0].slice(0, 4), [day(1), `Donation income(cash) - ${TAG}-1`, '1,000원', '-']);
    assert.deepEqual(rows[0].slice(5), ['donation', '-']);
    assert.deepEqual(rows[11].slice(0, 4), [day(12), `Expense(cash) - ${TAG}-지출`, '-', '100,000원']);
    assert.equal(wonValue(rows[11][4]) - wonValue(rows[10][4]), -100000);

    // Ten rows a page: the second page comes from the native side.
    await page.getByRole('combobox').last().click();
    await page.getByRole('option', { name: '10', exact: true }).click();
    await page.waitForFunction(() => document.querySelectorAll('.data-table tbody tr').length === 10);
    assert.equal(await rangeText(page), '1-10 / 총 12건');
    await page.click('button[aria-label="Go to next page"]');
    await page.waitForFunction(() => document.querySelectorAll('.data-table tbody tr').length === 2);
    assert.equal(await rangeText(page), '11-12 / 총 12건');
    assert.deepEqual((await tableRows(page)).map((row) => row[0]), [day(11), day(12)]);

    // Editing a day loads nothing until 조회, which swaps reversed days and returns to page 1.
    await page.getByLabel('시작일').fill(END);
    await page.getByLabel('종료일').fill(START);
    assert.equal((await tableRows(page)).length, 2);
    await page.getByRole('button', { name: '조회' }).click();
    await page.waitForFunction(() => document.querySelectorAll('.data-table tbody tr').length === 10);
    assert.equal(await page.getByLabel('시작일').inputValue(), START);
    assert.equal(await page.getByLabel('종료일').inputValue(), END);
    assert.equal(await rangeText(page), '1-10 / 총 12건');
    await page.close();
  });

  it('prints and exports the page on screen and explains that it is read-only', async () => {
    const page = await openCashBook(browser, { start: START, end: END });
    await page.locator('.data-table').first().getByText(`${TAG}-지출`).waitFor();
    await page.getByRole('button', { name: '인쇄' }).click({ timeout: 10000 });
    await page.waitForFunction(() => window.printCalls === 1, null, { timeout: 10000 });
    assert.equal(await page.title(), `현금출납부_${START}_${END}`);
    const printed = await page.locator('#print-root-live').textContent();
    assert.ok(printed.startsWith(`현금출납부 (${START} ~ ${END})기간: ${START} ~ ${END}날짜적요수입지출잔액메모`), printed);
    assert.ok(printed.includes(`${day(12)}Expense(cash) - ${TAG}-지출-100,000원`), printed);
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));

    const saved = await answerSave(page);
    await page.getByRole('button', { name: '엑셀 내보내기' }).click();
    await page.getByText('엑셀 파일을 저장했습니다.', { exact: false }).waitFor();
    assert.match(saved[0].body.filename, /^현금출납부_\d{4}-\d{2}-\d{2}\.xlsx$/);
    const sheet = savedRows(saved[0].body);
    const header = sheet.findIndex((row) => row[0] === '날짜');
    assert.deepEqual(sheet[header], ['날짜', '적요', '수입', '지출', '잔액', '메모']);
    assert.equal(sheet.length - header - 1, 12);
    assert.deepEqual(sheet[header + 12].slice(0, 4), [day(12), `Expense(cash) - ${TAG}-지출`, 0, 100000]);

    await page.getByRole('button', { name: '엑셀 불러오기' }).click();
    await page.setInputFiles('input[type=file]', xlsxFile('출납.xlsx', '시트', [['날짜', '금액'], ['2024-01-01', 5]]));
    await page.getByRole('button', { name: '불러오기', exact: true }).click();
    const alert = page.getByRole('alert').filter({ hasText: '조회 전용' });
    await alert.waitFor();
    assert.equal(
      await alert.innerText(),
      '현금출납부는 조회 전용입니다.\n데이터는 헌금관리, 지출관리에서 등록하면 자동으로 반영됩니다.',
    );
    assert.equal((await api(BASE, 'GET', '/api/cashbook/count', { params: { start_date: START, end_date: END } })).count, 12);
    await page.close();
  });
});
