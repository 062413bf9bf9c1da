import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { fixturePath, launch } from '../support.mjs';

const firstColumn = (page) => page.$$eval('.data-table tbody tr', (rows) => rows.map((r) => r.cells[0].textContent));
const rangeText = (page) => page.textContent('.MuiTablePagination-displayedRows');

describe('data table in the browser', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(() => browser.close());

  it('shows the empty state and 0-0 / 총 0건', async () => {
    const page = await browser.page(fixturePath('table', { rows: '0' }));
    await page.waitForSelector('.data-table');
    assert.deepEqual(await firstColumn(page), ['데이터가 없습니다']);
    assert.equal(await rangeText(page), '0-0 / 총 0건');
    assert.equal(await page.textContent('.MuiTablePagination-selectLabel'), '페이지당 행 수:');
    await page.close();
  });

  it('pages, sorts in Korean order and searches', async () => {
    const page = await browser.page(fixturePath('table'));
    await page.waitForSelector('.data-table');
    assert.equal(await rangeText(page), '1-10 / 총 12건');
    await page.click('button[aria-label="Go to next page"]');
    assert.equal(await rangeText(page), '11-12 / 총 12건');
    assert.deepEqual(await firstColumn(page), ['유관순', '세종']);
    await page.click('button[aria-label="Go to previous page"]');

    await page.click('.data-table th >> text=이름');
    assert.deepEqual(await firstColumn(page), [
      '강감찬', '김철수', '박민수', '세종', '안중근', '유관순', '윤동주', '이영희', '장보고', '정약용',
    ]);
    await page.click('.data-table th >> text=이름');
    assert.deepEqual((await firstColumn(page)).slice(0, 3), ['홍길동', '최영', '정약용']);

    await page.click('.data-table th >> text=금액');
    const amounts = await page.$$eval('.data-table tbody tr', (rows) => rows.map((r) => r.cells[1].textContent));
    assert.deepEqual(amounts.slice(0, 3), ['4,000원', '8,000원', '9,000원']);

    await page.fill('.data-table input', 'm1011');
    assert.deepEqual(await firstColumn(page), ['세종']);
    assert.equal(await rangeText(page), '1-1 / 총 1건');

    await page.dblclick('.data-table tbody tr');
    assert.equal(await page.textContent('#double-clicked'), '세종');
    await page.close();
  });
});
