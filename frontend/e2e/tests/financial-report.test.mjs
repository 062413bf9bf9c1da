import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { answerSave, api, launch, leafAccount, savedRows, startOwnBridge, THIS_YEAR } from '../support.mjs';

// Year lists follow the data period, which other test files move: these run on a bridge of their own.
let BASE;
let own;

const YEAR = THIS_YEAR;
const NAME = `보고선교${Date.now() % 1000000}`;

describe('financial report screen', () => {
  let browser;
  let code;
  before(async () => {
    own = await startOwnBridge();
    BASE = own.base;
    const account = await leafAccount(BASE, 'income', NAME);
    code = account.account_code;
    await api(BASE, 'POST', '/api/donations', { body: { donation_date: `${YEAR}-05-10`, account_id: account.id, amount: 70000, donor_name: '보고교인' } });
    browser = await launch(BASE);
  });
  after(async () => {
    await browser.close();
    await own.stop();
  });

  it('shows the range, loads reversed dates in order, and exports the report', async () => {
    const page = await browser.page('/reports');
    await page.getByRole('heading', { name: '보고서', exact: true }).waitFor();
    await page.getByRole('combobox', { name: '연도' }).click();
    await page.getByRole('option', { name: `${YEAR}년` }).click();
    const row = page.locator('.print-sheet tr', { hasText: NAME });
    await row.waitFor();
    assert.deepEqual(await row.locator('td').allInnerTexts(), [NAME, '70,000원', '1건']);

    await page.getByLabel('시작일').fill(`${YEAR}-05-31`);
    await page.getByLabel('종료일').fill(`${YEAR}-05-01`);
    await page.getByText(`보고서 기간: ${YEAR}-05-01 ~ ${YEAR}-05-31`).waitFor();
    assert.equal(await page.getByLabel('시작일').inputValue(), `${YEAR}-05-31`); // as typed
    const months = page.locator('.print-sheet table').first().locator('tbody tr');
    await months.filter({ hasText: '합 계' }).waitFor();
    assert.equal(await months.count(), 2);
    assert.equal(await months.first().locator('td').first().innerText(), `${YEAR}년 5월`);

    const saved = await answerSave(page);
    await page.getByRole('button', { name: '엑셀 내보내기' }).click();
    await page.getByRole('alert').filter({ hasText: '엑셀 파일을 저장했습니다.' }).waitFor();
    assert.match(saved[0].body.filename, new RegExp(`^재정보고서_${YEAR}-05-01_${YEAR}-05-31_`));
    const sheet = savedRows(saved[0].body, '');
    assert.deepEqual(sheet[3], ['구분', '항목', '수입', '지출', '잔액', '건수']);
    assert.equal(sheet[4][0], '요약');
    assert.deepEqual(sheet.find((r) => r[1] === `${code} ${NAME}`), ['수입 계정별', `${code} ${NAME}`, 70000, '', '', 1]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('prints the report as paged A4 lists with the summary on the first page', async () => {
    const page = await browser.page('/reports');
    await page.getByRole('combobox', { name: '연도' }).click();
    await page.getByRole('option', { name: `${YEAR}년` }).click();
    await page.locator('.print-sheet tr', { hasText: NAME }).waitFor();
    const printed = page.locator('[aria-hidden="true"] .a4-print-doc');
    assert.equal(await printed.locator('.a4-title').first().textContent(), '재정보고서');
    assert.equal(await printed.locator('.a4-subtitle').first().textContent(), `기간: ${YEAR}-01-01 ~ ${YEAR}-12-31`);
    assert.match(await printed.locator('.a4-summary').textContent(), /총 수입: .*원[\s\S]*총 지출: [\s\S]*잔액: [\s\S]*건수: \d+건/);
    assert.equal(await printed.locator('.a4-summary').count(), 1);
    assert.deepEqual(await printed.locator('tr', { hasText: NAME }).locator('td').allTextContents(), ['수입', `${code} ${NAME}`, '70,000원', '', '', '1']);
    await page.close();
  });
});
