import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api, BASE, dataPeriodOf, freshYear, launch, TODAY } from '../support.mjs';

const tag = `${process.pid}${Date.now() % 100000}`;
// A year of its own, far from the years other tests write to.
const YEAR = await freshYear(1800, 50);

describe('Dashboard screen', () => {
  let browser;
  before(async () => {
    browser = await launch();
    const tithe = await api(BASE, 'POST', '/api/accounts', { body: { account_type: 'income', level: 1, account_code: `D${tag}1`, account_name: `대시십일조${tag}` } });
    const thanks = await api(BASE, 'POST', '/api/accounts', { body: { account_type: 'income', level: 1, account_code: `D${tag}2`, account_name: `대시감사${tag}` } });
    const upkeep = await api(BASE, 'POST', '/api/accounts', { body: { account_type: 'expense', level: 1, account_code: `D${tag}3`, account_name: `대시관리${tag}` } });
    await api(BASE, 'POST', '/api/donations', { body: { donation_date: `${YEAR}-03-05`, account_id: tithe.id, amount: 120_000_000, donor_name: `대시교인${tag}` } });
    await api(BASE, 'POST', '/api/donations', { body: { donation_date: `${YEAR}-03-06`, account_id: thanks.id, amount: 3_456_789, donor_name: '' } });
    await api(BASE, 'POST', '/api/expenses', { body: { expense_date: `${YEAR}-04-01`, account_id: upkeep.id, amount: 35_000, description: '전기' } });
  });
  after(() => browser.close());

  it('shows the chosen year from the native reply and reloads on another year', async () => {
    const page = await browser.page('/', { answers: { '/api/settings/data-period': dataPeriodOf(YEAR) } });
    await page.getByText(`${YEAR}년 총 수입`).waitFor();
    const cards = (await page.locator('.MuiCard-root').allInnerTexts()).map((text) => text.split('\n').filter(Boolean));
    assert.deepEqual(cards.slice(0, 3), [
      [`${YEAR}년 총 수입`, '1.2억원', '123,456,789원', '헌금 2건'],
      [`${YEAR}년 총 지출`, '4만원', '35,000원', '지출 1건'],
      ['잔 액', '1.2억원', '지출률 0%'],
    ]);
    // The member card follows the clock's month, whatever year is shown.
    const month = Number(TODAY.slice(5, 7));
    assert.equal(cards[3][0], '등록 교인');
    assert.match(cards[3][1], /^[\d,]+명$/);
    assert.match(cards[3][2], new RegExp(`^${month}월 수입 \\S+원$`));
    assert.match(cards[3][3], new RegExp(`^${month}월 지출 \\S+원$`));
    // The latest offerings, newest first; an empty donor name reads "-".
    const recent = page.locator('table').nth(1).locator('tbody tr');
    assert.deepEqual(await recent.allInnerTexts(), [`${YEAR}-03-06\t-\t3,456,789`, `${YEAR}-03-05\t대시교인${tag}\t120,000,000`]);
    const march = page.locator('table').first().locator('tbody tr').nth(2);
    assert.equal(await march.innerText(), '3월\t123,456,789\t-\t123,456,789');
    assert.equal(await page.locator('table').first().locator('tbody tr').nth(0).innerText(), '1월\t-\t-\t-');
    assert.deepEqual(
      (await page.locator('[data-top-account]').allInnerTexts()).map((text) => text.split('\n').filter(Boolean)),
      [[`대시십일조${tag}`, '1.2억원'], [`대시감사${tag}`, '346만원']],
    );
    assert.deepEqual((await page.locator('[data-summary-panel]').innerText()).split('\n').filter(Boolean), [
      `${YEAR}년 재정 요약`, '총 수입', '123,456,789원', '총 지출', '35,000원', '잔 액', '123,421,789원',
    ]);
    assert.ok(await page.locator('.recharts-surface').first().isVisible());

    await page.getByLabel('연도').click();
    assert.deepEqual(await page.getByRole('option').allInnerTexts(), [0, 1, 2, 3, 4].map((k) => `${YEAR - k}년`));
    await page.getByRole('option', { name: `${YEAR - 1}년` }).click();
    await page.getByText(`${YEAR - 1}년 총 수입`).waitFor();
    // The heading follows the choice at once; the figures follow the reply.
    await page.getByText('헌금 데이터가 없습니다').waitFor();
    await page.getByText('헌금 내역이 없습니다').waitFor();
    assert.equal(
      page.requests.filter((r) => r.path === '/api/reports/dashboard').map((r) => r.params.year).join(),
      `${YEAR},${YEAR - 1}`,
    );
    await page.screenshot({ path: '/tmp/dash-dashboard.png', fullPage: true });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('shows the error state under the heading when the load fails, with the 연도 field to choose another year', async () => {
    const page = await browser.page('/', {
      answers: { '/api/reports/dashboard': () => ({ ok: false, error: 'no such table: donations' }) },
    });
    await page.getByText('대시보드 로드 실패').waitFor();
    assert.ok(await page.getByText('no such table: donations').isVisible());
    assert.ok(await page.getByText('프로그램을 재시작하거나 설정 > 백업/복원에서 DB를 복원해 보세요.').isVisible());
    assert.equal(await page.getByRole('combobox', { name: '연도' }).isVisible(), true);
    assert.ok(page.logs.some((line) => line.startsWith('대시보드 로드 실패:')));
    await page.close();
  });
});
