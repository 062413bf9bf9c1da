import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { answerSave, api, countPrints, launch, leafAccount, savedRows, startOwnBridge, THIS_YEAR, xlsxFile } from '../support.mjs';

// Year lists follow the data period, which other test files move: these run on a bridge of their own.
let BASE;
let own;

const won = (text) => Number(text.replace(/[^0-9-]/g, ''));
const YEAR = THIS_YEAR;
const MONTH = 4;
const DAY = `${YEAR}-0${MONTH}`;
const stamp = `${Date.now() % 1000000}`;
const OFFERING = `결산감사${stamp}`;
const EXPENSE = `결산관리${stamp}`;

async function openMonth(browser, options) {
  const page = await browser.page('/settlement', options);
  await page.getByRole('heading', { name: '결산', exact: true }).waitFor();
  await page.getByRole('button', { name: '월간', exact: true }).click();
  await page.getByRole('combobox', { name: '연도' }).click();
  await page.getByRole('option', { name: `${YEAR}년` }).click();
  await page.getByRole('combobox', { name: '월' }).click();
  await page.getByRole('option', { name: `${MONTH}월`, exact: true }).click();
  await page.getByText(`결산 기간: ${DAY}-01 ~ ${DAY}-30`).waitFor();
  return page;
}

function statValue(page, label) {
  return page.locator('.MuiCard-root', { hasText: label }).locator('h5').innerText().then(won);
}

describe('settlement screen', () => {
  let browser;
  before(async () => {
    own = await startOwnBridge();
    BASE = own.base;
    const income = (await leafAccount(BASE, 'income', OFFERING)).id;
    const expense = (await leafAccount(BASE, 'expense', EXPENSE)).id;
    await api(BASE, 'POST', '/api/donations', { body: { donation_date: `${DAY}-05`, account_id: income, amount: 200000, donor_name: '결산교인' } });
    await api(BASE, 'POST', '/api/donations', { body: { donation_date: `${DAY}-12`, account_id: income, amount: 100000, donor_name: '결산교인' } });
    await api(BASE, 'POST', '/api/expenses', { body: { expense_date: `${DAY}-20`, account_id: expense, amount: 45000, vendor_name: '한전' } });
    browser = await launch(BASE);
  });
  after(async () => {
    await browser.close();
    await own.stop();
  });

  it('groups the month by account and closes at opening + income - expense', async () => {
    const page = await openMonth(browser);
    assert.equal(await page.locator('h5', { hasText: '결산 보고서' }).innerText(), `${YEAR}년 ${MONTH}월 결산 보고서`);
    const row = page.locator('.print-sheet tr', { hasText: OFFERING });
    await row.waitFor();
    assert.deepEqual(await row.locator('td').allInnerTexts(), [OFFERING, '2건', '300,000원']);
    assert.deepEqual(await page.locator('.print-sheet tr', { hasText: EXPENSE }).locator('td').allInnerTexts(), [EXPENSE, '1건', '45,000원']);
    const [opening, income, spent, closing] = await Promise.all(
      ['기초잔액', '총 수입', '총 지출', '기말잔액'].map((label) => statValue(page, label)),
    );
    assert.ok(income >= 300000 && spent >= 45000);
    assert.equal(closing, opening + income - spent);
    const expected = await api(BASE, 'GET', '/api/reports/opening-balance', { params: { date: `${DAY}-01` } });
    assert.equal(opening, expected.opening_balance);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('imports offerings and expenses and reports the rows it refused', async () => {
    const page = await openMonth(browser);
    await page.locator('.print-sheet tr', { hasText: OFFERING }).waitFor();
    await page.getByRole('button', { name: '엑셀 불러오기' }).click();
    const rows = [
      ['구분', '날짜', '계정', '금액', '이름/거래처'],
      ['헌금', `${DAY}-15`, OFFERING, '1,200원', '무명교인'],
      ['지출 내역', `${DAY}-16`, EXPENSE, 5000, '문구점'],
      ['이체', `${DAY}-16`, EXPENSE, 5000, ''],
      ['수입', `${DAY}-17`, OFFERING, '', ''],
    ];
    await page.setInputFiles('input[type=file]', xlsxFile('결산.xlsx', '가져오기', rows));
    await page.getByText('미리보기 (총 4개 행)').waitFor();
    await page.getByRole('button', { name: '불러오기', exact: true }).click();
    const alert = page.getByRole('alert').filter({ hasText: '엑셀 불러오기 완료' });
    await alert.waitFor();
    assert.equal(
      await alert.innerText(),
      '엑셀 불러오기 완료: 성공 2건, 실패 2건\n구분은 수입 또는 지출이어야 합니다.\n5행: amount must be greater than 0',
    );
    const row = page.locator('.print-sheet tr', { hasText: OFFERING });
    await row.filter({ hasText: '3건' }).waitFor();
    assert.deepEqual(await row.locator('td').allInnerTexts(), [OFFERING, '3건', '301,200원']);
    assert.deepEqual(await page.locator('.print-sheet tr', { hasText: EXPENSE }).locator('td').allInnerTexts(), [EXPENSE, '2건', '50,000원']);
    await page.close();
  });

  it('exports the transactions of the period under the headers the import reads', async () => {
    const page = await openMonth(browser);
    await page.locator('.print-sheet tr', { hasText: OFFERING }).waitFor();
    const saved = await answerSave(page);
    await page.getByRole('button', { name: '엑셀 내보내기' }).click();
    await page.getByRole('alert').filter({ hasText: '엑셀 파일을 저장했습니다.' }).waitFor();
    assert.match(saved[0].body.filename, new RegExp(`^결산거래내역_${DAY}-01_${DAY}-30_\\d{4}-\\d{2}-\\d{2}\\.xlsx$`));
    const sheet = savedRows(saved[0].body);
    assert.deepEqual(sheet.slice(0, 4), [
      ['결산 거래내역', null, null, null, null, null, null, null, null, null],
      [`기간: ${DAY}-01 ~ ${DAY}-30`, null, null, null, null, null, null, null, null, null],
      [null, null, null, null, null, null, null, null, null, null],
      ['구분', '날짜', '계정', '금액', '이름/거래처', '교인번호', '내역', '납입/지급방법', '메모', '계정코드'],
    ]);
    const mine = sheet.filter((r) => r[2] === OFFERING || r[2] === EXPENSE);
    assert.deepEqual(
      mine.map((r) => [r[0], r[1], r[3], r[4]]),
      [
        ['수입', `${DAY}-15`, 1200, '무명교인'],
        ['수입', `${DAY}-12`, 100000, '결산교인'],
        ['수입', `${DAY}-05`, 200000, '결산교인'],
        ['지출', `${DAY}-20`, 45000, '한전'],
        ['지출', `${DAY}-16`, 5000, '문구점'],
      ],
    );
    await page.close();
  });

  it('prints the statement as one A4 page', async () => {
    const page = await openMonth(browser, { scripts: [countPrints] });
    await page.locator('.print-sheet tr', { hasText: OFFERING }).waitFor();
    await page.getByRole('button', { name: '인쇄', exact: true }).click({ timeout: 10000 });
    await page.waitForFunction(() => window.printCalls === 1, null, { timeout: 15000 });
    assert.equal(await page.title(), `결산보고서_${DAY}-01_${DAY}-30`);
    const live = page.locator('#print-root-live');
    assert.equal(await live.locator('.a4-page').count(), 1);
    assert.equal(await live.locator('.a4-title').innerText(), `${YEAR}년 ${MONTH}월 결산 보고서`);
    assert.deepEqual(await live.locator('tr', { hasText: OFFERING }).locator('td').allInnerTexts(), [OFFERING, '3', '301,200원']);
    assert.equal(await live.locator('tr.settlement-row-income', { hasText: OFFERING }).count(), 1);
    assert.deepEqual(await live.locator('.settlement-signatures > *').allInnerTexts(), ['작성자 확인', '재정 담당']);
    assert.match(await live.locator('.a4-page-footer').innerText(), /출력일: .*\n?1 \/ 1\n?셀바\(Selvane\) 교회 재정관리/);
    const pdf = await page.pdf({ preferCSSPageSize: true, printBackground: true });
    assert.equal((pdf.toString('latin1').match(/\/Type\s*\/Page\b/g) ?? []).length, 1);
    await page.close();
  });
});
