import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { answerSave, api, BASE, dataPeriodOf, eventually, freshYear, launch, savedRows, THIS_YEAR, xlsxFile } from '../support.mjs';

const rowTexts = (locator) => locator.allInnerTexts();

const tag = `${process.pid}${Date.now() % 100000}`;
// A year of its own, far from the years other tests write to.
const YEAR = await freshYear(1950, 10);
// The screens that open on the data period are told it is this year.
const OWN_PERIOD = { answers: { '/api/settings/data-period': dataPeriodOf(YEAR) } };
const names = { tithe: `집계십일조${tag}`, thanks: `집계감사${tag}`, upkeep: `집계관리${tag}` };

describe('Summary screens', () => {
  let browser;
  before(async () => {
    browser = await launch();
    const tithe = await api(BASE, 'POST', '/api/accounts', { body: { account_type: 'income', level: 1, account_code: `S${tag}1`, account_name: names.tithe } });
    const thanks = await api(BASE, 'POST', '/api/accounts', { body: { account_type: 'income', level: 1, account_code: `S${tag}2`, account_name: names.thanks } });
    const upkeep = await api(BASE, 'POST', '/api/accounts', { body: { account_type: 'expense', level: 1, account_code: `S${tag}3`, account_name: names.upkeep } });
    const give = (day, account, amount, donor) =>
      api(BASE, 'POST', '/api/donations', { body: { donation_date: `${YEAR}-${day}`, account_id: account.id, amount, donor_name: donor } });
    await give('03-05', tithe, 300_000, '김집계');
    await give('03-05', thanks, 100_000, '이집계');
    await give('07-20', tithe, 200_000, '박집계');
    await api(BASE, 'POST', '/api/expenses', { body: { expense_date: `${YEAR}-03-05`, account_id: upkeep.id, amount: 150_000, description: '전기요금' } });
    await api(BASE, 'POST', '/api/expenses', { body: { expense_date: `${YEAR}-11-30`, account_id: upkeep.id, amount: 1, description: '수수료' } });
  });
  after(() => browser.close());

  it('period summary: loads a reversed range in order, sums the period and exports the transactions', async () => {
    const page = await browser.page('/period-summary');
    const saved = await answerSave(page);
    await page.getByText('📊 기간별 집계').waitFor();
    const start = page.getByLabel('시작일');
    const end = page.getByLabel('종료일');
    await page.waitForFunction(() => document.querySelectorAll('input[type=date]')[1]?.value);
    await start.fill(`${YEAR}-12-31`);
    await end.fill(`${YEAR}-01-01`);
    await page.getByText('449,999원').first().waitFor();
    // The fields keep the days as typed; the requests carry them in order.
    assert.equal(await start.inputValue(), `${YEAR}-12-31`);
    assert.equal(await end.inputValue(), `${YEAR}-01-01`);
    // Earlier loads (one per edited field) may still be answering; the last request of each list counts.
    const last = ['/api/donations/', '/api/expenses/'].map((path) => page.requests.filter((r) => r.path === path).at(-1));
    assert.deepEqual(
      last.map((r) => [r.method, r.path, r.params]),
      ['/api/donations/', '/api/expenses/'].map((path) => ['GET', path, { start_date: `${YEAR}-01-01`, end_date: `${YEAR}-12-31` }]),
    );

    const cards = (await page.locator('.MuiCard-root').allInnerTexts()).map((text) => text.split('\n').filter(Boolean));
    assert.deepEqual(cards, [['총 수입', '600,000원'], ['총 지출', '150,001원'], ['순 잔액', '449,999원']]);
    const tables = page.locator('table');
    assert.deepEqual(await rowTexts(tables.nth(0).locator('tbody tr')), [
      '수입\t2개 항목\t600,000원',
      '지출\t1개 항목\t150,001원',
      '차액\t-\t449,999원',
    ]);
    assert.deepEqual(await rowTexts(tables.nth(1).locator('tbody tr')), [`${names.tithe}\t2건\t500,000원`, `${names.thanks}\t1건\t100,000원`]);
    assert.deepEqual(await rowTexts(tables.nth(2).locator('tbody tr')), [`${names.upkeep}\t2건\t150,001원`]);
    // Newest first; on one day the offerings (in the list's own order) come before the expense.
    assert.deepEqual(await rowTexts(tables.nth(3).locator('tbody tr')), [
      `${YEAR}-11-30\t지출\t${names.upkeep}\t수수료\t1원`,
      `${YEAR}-07-20\t수입\t${names.tithe}\t박집계\t200,000원`,
      `${YEAR}-03-05\t수입\t${names.thanks}\t이집계\t100,000원`,
      `${YEAR}-03-05\t수입\t${names.tithe}\t김집계\t300,000원`,
      `${YEAR}-03-05\t지출\t${names.upkeep}\t전기요금\t150,000원`,
    ]);

    await page.getByRole('button', { name: '엑셀 내보내기' }).click();
    await page.getByText('엑셀 파일을 저장했습니다.', { exact: false }).waitFor();
    assert.match(saved[0].body.filename, /^기간별_집계_\d{4}-\d{2}-\d{2}\.xlsx$/);
    const rows = savedRows(saved[0].body);
    assert.deepEqual(rows[0], ['날짜', '구분', '관항목', '내역', '금액']);
    assert.deepEqual(rows[1], [`${YEAR}-11-30`, '지출', names.upkeep, '수수료', 1]);
    assert.equal(rows.length, 6);
    await page.screenshot({ path: '/tmp/dash-period.png', fullPage: true });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('item summary: ratios per account on both tabs, and the tab names the export', async () => {
    const page = await browser.page('/item-summary', OWN_PERIOD);
    const saved = await answerSave(page);
    await page.getByText(`${names.tithe}`).first().waitFor();
    const table = page.locator('table').last();
    assert.deepEqual(await rowTexts(table.locator('tbody tr')), [`${names.tithe}\t2건\t500,000원\t83.3%\t`, `${names.thanks}\t1건\t100,000원\t16.7%\t`]);
    assert.ok(await page.getByText('500,000원 (83.3%)').isVisible());
    assert.deepEqual(
      (await page.locator('[data-item-totals]').innerText()).split('\n').filter(Boolean),
      ['총 항목 수', '2개', '총 거래 건수', '3건', '총 금액', '600,000원'],
    );
    await page.screenshot({ path: '/tmp/dash-item.png', fullPage: true });
    await page.getByRole('tab', { name: '지출 항목' }).click();
    await page.getByText('150,001원 (100.0%)').waitFor();
    await page.getByRole('button', { name: '엑셀 내보내기' }).click();
    await page.getByText('엑셀 파일을 저장했습니다.', { exact: false }).waitFor();
    assert.match(saved[0].body.filename, /^지출_항목별_집계_/);
    assert.deepEqual(savedRows(saved[0].body), [['항목명', '건수', '금액', '비율', '시각화'], [names.upkeep, 2, 150_001, 100, '']]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('monthly summary: twelve months from 24 requests in turn, bars and the year-named export', async () => {
    const page = await browser.page('/monthly-summary', OWN_PERIOD);
    const saved = await answerSave(page);
    await page.getByText(`${YEAR}년 총 수입`).waitFor();
    await page.locator('[data-month-card="12"]').waitFor();
    const monthRequests = page.requests.filter((r) => r.path === '/api/donations/' || r.path === '/api/expenses/');
    assert.equal(monthRequests.length, 24);
    assert.deepEqual(monthRequests[2].params, { start_date: `${YEAR}-02-01`, end_date: `${YEAR}-02-${YEAR % 4 === 0 ? 29 : 28}` });
    const cards = (await page.locator('.MuiGrid-root > .MuiCard-root').allInnerTexts()).map((t) => t.split('\n').filter(Boolean));
    assert.deepEqual(cards.slice(0, 3), [
      [`${YEAR}년 총 수입`, '600,000원'],
      [`${YEAR}년 총 지출`, '150,001원'],
      [`${YEAR}년 순액`, '449,999원'],
    ]);
    assert.deepEqual((await page.locator('[data-month-card="3"]').innerText()).split('\n').filter(Boolean), [
      '3월', '수입', '400,000원', '지출', '150,000원', '순액', '250,000원',
    ]);
    // The peak is 400,000: March's income is 200 px; November's 1 won still shows 5 px; January has no bars.
    const heights = (month) =>
      page.locator(`[data-month="${month}"] > div.MuiBox-root`).evaluateAll((bars) => bars.map((bar) => bar.getBoundingClientRect().height));
    assert.deepEqual(await heights(3), [200, 75]);
    assert.deepEqual(await heights(11), [0, 5]);
    assert.deepEqual(await heights(1), [0, 0]);
    await page.screenshot({ path: '/tmp/dash-monthly.png', fullPage: true });

    await page.getByRole('button', { name: '엑셀 내보내기' }).click();
    await page.getByText('엑셀 파일을 저장했습니다.', { exact: false }).waitFor();
    assert.ok(saved[0].body.filename.startsWith(`${YEAR}년_월간집계`));
    const rows = savedRows(saved[0].body);
    assert.deepEqual(rows.slice(0, 4), [['월', '수입', '지출', '순액'], ['1월', 0, 0, 0], ['2월', 0, 0, 0], ['3월', 400_000, 150_000, 250_000]]);

    await page.getByLabel('연도').click();
    assert.deepEqual(await page.getByRole('option').allInnerTexts(), [-2, -1, 0, 1, 2].map((k) => `${YEAR + k}년`));
    await page.getByRole('option', { name: `${YEAR + 1}년` }).click();
    await page.getByText(`${YEAR + 1}년 총 수입`).waitFor();
    // The month cards come back with the chosen year's answer, never with the year left.
    await page.locator('[data-month-card="12"]').waitFor();
    assert.equal(page.requests.filter((r) => r.path === '/api/donations/' || r.path === '/api/expenses/').length, 48);
    assert.deepEqual((await page.locator('[data-month-card="3"]').innerText()).split('\n').filter(Boolean), ['3월', '수입', '0원', '지출', '0원', '순액', '0원']);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('annual summary: five years from ten requests, a failure shows no years, import only explains', async () => {
    const page = await browser.page('/annual-summary');
    const current = THIS_YEAR;
    // The cards stand in their places while the years load; the current year's tells when its figures have come.
    await page.locator(`[data-year-card="${current}"][aria-busy="false"]`).waitFor();
    const years = await page.locator('[data-year-card]').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-year-card')));
    assert.deepEqual(years, [4, 3, 2, 1, 0].map((k) => String(current - k)));
    const rows = page.locator('table tbody tr');
    assert.equal(await rows.count(), 5);
    assert.match(await rows.first().innerText(), new RegExp(`^${current - 4}년\\t.*\\t-$`));
    assert.match(await rows.nth(1).innerText(), /\t\d+ \/ \d+\t[+-][\d.]+%$/);
    assert.equal(page.requests.filter((r) => r.path === '/api/donations/').length, 5);
    await page.screenshot({ path: '/tmp/dash-annual.png', fullPage: true });

    await page.getByRole('button', { name: '엑셀 불러오기' }).click();
    await page.setInputFiles('input[type=file]', xlsxFile('연간.xlsx', 'Sheet1', [['연도', '수입'], ['2024년', 1]]));
    await page.getByText('미리보기 (총 1개 행)').waitFor();
    const before = page.requests.length;
    await page.getByRole('button', { name: '불러오기', exact: true }).click();
    const notice = page.getByRole('alert');
    await notice.waitFor();
    assert.equal(await notice.innerText(), '이 페이지는 조회 전용입니다.\n데이터는 헌금관리, 지출관리, 교인관리에서 등록해주세요.');
    assert.equal(page.requests.length, before);
    await page.close();

    const failing = await browser.page('/annual-summary', {
      answers: {
        '/api/expenses/': (request) =>
          request.params.start_date === `${current - 2}-01-01` ? { ok: false, error: 'database disk image is malformed' } : null,
      },
    });
    await failing.getByText('연도별 상세 비교').waitFor();
    await failing.waitForFunction(() => window.performance.now() > 0);
    await failing.getByText('데이터가 없습니다').waitFor();
    // The failed year's reply may come last on a loaded machine: its logged failure marks the end of the load.
    assert.ok(await eventually(() => failing.logs.some((line) => line.startsWith('연간 집계 조회 실패:'))));
    assert.equal(await failing.locator('[data-year-card]').count(), 0);
    await failing.close();
  });
});
