import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { BASE, acceptNextDialog, account, answerSave, api, choose, countPrints, launch, rowWith, savedRows, storedPeriod, xlsxFile } from '../support.mjs';

// Every run works in its own far-away year with its own names, beside the other test files.
const tag = `${process.pid}${Date.now() % 100000}`;
const year = 2100 + ((Number(tag) + 350) % 700);
const START = `${year}-01-01`;
const END = `${year}-12-31`;

async function openScreen(browser) {
  // The offerings' period is set apart to show that this screen leaves it alone.
  // The first load of a cold browser can be slow on a busy machine.
  const page = await browser.page('/expenses', {
    scripts: [
      storedPeriod('expense', { start: START, end: END }),
      storedPeriod('donation', { start: '2001-01-01', end: '2001-01-31' }),
      countPrints,
    ],
    goto: { waitUntil: 'domcontentloaded', timeout: 90000 },
  });
  await page.getByRole('heading', { name: '지출 관리' }).waitFor({ timeout: 60000 });
  return page;
}

describe('expenses screen', () => {
  let browser;
  let spend;
  before(async () => {
    browser = await launch();
    spend = await account(BASE, 'expense', `지출${tag}`);
    await account(BASE, 'income', `수입${tag}`);
  });
  after(() => browser.close());

  it('adds without payee, changes and deletes an expense in its own period', async () => {
    const page = await openScreen(browser);
    await page.getByText('데이터가 없습니다').waitFor();
    assert.equal(await page.getByLabel('시작일').inputValue(), START);

    await page.getByRole('button', { name: '지출 등록' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: '지출 등록' }).waitFor();
    await dialog.getByLabel('날짜').fill(`${year}-04-10`);
    await choose(page, '지출 항목', `지출${tag}`);
    await dialog.getByRole('button', { name: '등록' }).click();
    await dialog.getByText('금액을 입력해주세요').waitFor();
    await dialog.getByLabel('금액').fill('0.4');
    await dialog.getByRole('button', { name: '등록' }).click();
    await dialog.getByText('등록 실패: amount must be greater than 0').waitFor();
    await dialog.getByLabel('금액').fill('33000');
    await dialog.getByLabel('메모').fill(`메모${tag}`);
    await dialog.getByRole('button', { name: '등록' }).click();
    await dialog.waitFor({ state: 'hidden' });
    await rowWith(page, `메모${tag}`).getByText('33,000원').waitFor();
    const [stored] = (await api(BASE, 'GET', '/api/expenses', { params: { start_date: START, end_date: END } })).filter(
      (e) => e.account_id === spend.id,
    );
    assert.equal(stored.vendor_name, '');
    assert.equal(stored.description, '');

    await rowWith(page, `메모${tag}`).getByRole('button', { name: '수정' }).click();
    await dialog.getByRole('heading', { name: '지출 수정' }).waitFor();
    await dialog.getByLabel('거래처/부서').fill(`교육부${tag}`);
    await choose(page, '지급방법', '카드');
    await dialog.getByRole('button', { name: '수정' }).click();
    await rowWith(page, `교육부${tag}`).waitFor();
    const [changed] = (await api(BASE, 'GET', '/api/expenses', { params: { start_date: START, end_date: END } })).filter(
      (e) => e.account_id === spend.id,
    );
    assert.equal(changed.payment_method, 'card');
    assert.equal(changed.description, `교육부${tag}`);

    const question = acceptNextDialog(page);
    await rowWith(page, `교육부${tag}`).getByRole('button', { name: '삭제' }).click();
    assert.equal(await question, `지출 지출${tag} 33,000원을 삭제하시겠습니까?`);
    await page.getByRole('alert').filter({ hasText: '지출이 삭제되었습니다.' }).waitFor();
    await page.getByText('데이터가 없습니다').waitFor();
    assert.equal(await page.evaluate(() => sessionStorage.getItem('donation_startDate')), JSON.stringify('2001-01-01'));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('prints, exports and re-imports its own workbook', async () => {
    await api(BASE, 'POST', '/api/expenses', {
      body: { expense_date: `${year}-05-01`, vendor_name: `선교부${tag}`, account_id: spend.id, amount: 4500, memo: '회의비' },
    });
    const page = await openScreen(browser);
    await rowWith(page, `선교부${tag}`).waitFor();

    await page.getByRole('button', { name: '인쇄' }).click({ timeout: 10000 });
    await page.waitForFunction(() => window.printCalls === 1, null, { timeout: 10000 });
    assert.equal(await page.title(), '지출 관리 목록');
    const printed = await page.locator('#print-root-live').innerText();
    assert.ok(printed.includes(`기간: ${START} ~ ${END}`) && printed.includes('부서'));
    assert.ok(printed.includes(`선교부${tag}`) && printed.includes('4,500원'));
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));

    const saved = await answerSave(page);
    await page.getByRole('button', { name: '엑셀 내보내기' }).click();
    await page.getByRole('alert').filter({ hasText: '엑셀 파일을 저장했습니다.' }).waitFor();
    assert.match(saved[0].body.filename, /^지출관리_\d{4}-\d{2}-\d{2}\.xlsx$/);
    const sheet = savedRows(saved[0].body);
    assert.deepEqual(sheet[0], ['날짜', '부서', '항목', '금액', '메모', '계정코드']);
    const mine = sheet.filter((r) => r[1] === `선교부${tag}`);
    assert.deepEqual(mine, [[`${year}-05-01`, `선교부${tag}`, `지출${tag}`, 4500, '회의비', spend.account_code]]);

    // Back in: the exported row (with its date moved) plus a row without 메모 and one naming an income account.
    const rows = [
      sheet[0],
      [`${year}-06-01`, `선교부${tag}`, `지출${tag}`, 4500, '회의비'],
      [`${year}-06-02`, `재정부${tag}`, `지출${tag}`, '1,200', null],
      [`${year}-06-03`, `재정부${tag}`, `수입${tag}`, 100, null],
    ];
    await page.getByRole('button', { name: '엑셀 불러오기' }).click();
    await page.setInputFiles('input[type=file]', xlsxFile('지출.xlsx', '지출', rows));
    await page.getByText('미리보기 (총 3개 행)').waitFor();
    await page.getByRole('button', { name: '불러오기', exact: true }).click();
    const bar = page.getByRole('alert').filter({ hasText: '업로드 완료' });
    await bar.waitFor();
    assert.equal(await bar.innerText(), `업로드 완료: 성공 2개, 실패 1개\n행 4: 항목 "수입${tag}" 찾을 수 없음`);
    const stored = (await api(BASE, 'GET', '/api/expenses', { params: { start_date: `${year}-06-01`, end_date: `${year}-06-30` } }))
      .filter((e) => e.account_id === spend.id)
      .sort((a, b) => a.amount - b.amount);
    assert.deepEqual(
      stored.map((e) => [e.amount, e.vendor_name, e.description, e.memo]),
      [
        [1200, `재정부${tag}`, `재정부${tag}`, ''],
        [4500, `선교부${tag}`, '회의비', '회의비'],
      ],
    );
    await rowWith(page, `재정부${tag}`).waitFor();
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
