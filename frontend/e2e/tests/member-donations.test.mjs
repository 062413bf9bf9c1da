import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { account, answerSave, api, BASE, freshYear, launch, savedRows, tableRows, xlsxFile } from '../support.mjs';

// A past year of its own keeps this file's offerings apart from every other test's.
const YEAR = await freshYear(1960, 30);
const TAG = `M${Date.now().toString(36)}`;
const START = `${YEAR}-01-01`;
const END = `${YEAR}-12-31`;

async function setPeriod(page) {
  await page.waitForFunction(() => document.querySelector('input[type="date"]')?.value);
  await page.getByLabel('시작일').fill(START);
  await page.getByLabel('종료일').fill(END);
}

describe('per-member and per-family offering screens', () => {
  let browser;
  const names = { giver: `${TAG}김`, quiet: `${TAG}이`, head: `${TAG}박`, spouse: `${TAG}최` };
  before(async () => {
    browser = await launch();
    const main = await account(BASE, 'income', `${TAG}주일`);
    const thanks = await account(BASE, 'income', `${TAG}감사`);
    const giver = await api(BASE, 'POST', '/api/members', {
      body: { name: names.giver, phone: '010-1111-2222', address: '서울시 종로구' },
    });
    await api(BASE, 'POST', '/api/members', { body: { name: names.quiet } });
    const head = await api(BASE, 'POST', '/api/members', { body: { name: names.head } });
    const spouse = await api(BASE, 'POST', '/api/members', { body: { name: names.spouse, family_head_id: head.id } });
    const give = (body) => api(BASE, 'POST', '/api/donations', { body: { account_id: main.id, ...body } });
    await give({ donation_date: `${YEAR}-05-01`, member_id: giver.id, amount: 30000, payment_method: 'card', worship_service: '주일예배' });
    await give({ donation_date: `${YEAR}-06-01`, member_id: giver.id, amount: 20001, payment_method: 'transfer', memo: '월정' });
    await give({ donation_date: `${YEAR}-06-02`, donor_name: names.giver, amount: 7000 });
    await give({ donation_date: `${YEAR}-07-01`, member_id: head.id, amount: 10000 });
    await give({ donation_date: `${YEAR}-07-02`, member_id: spouse.id, account_id: thanks.id, amount: 5000 });
    await give({ donation_date: `${YEAR}-08-01`, donor_name: '', amount: 3000 });
  });
  after(() => browser.close());

  it('lists one member\'s offerings with total, count and average, and an empty member with zeros', async () => {
    const page = await browser.page('/individual-donations');
    await page.getByRole('heading', { name: '👤 개인별 헌금 조회' }).waitFor();
    await page.getByText('교인을 선택하면 헌금 내역이 표시됩니다').waitFor();
    await setPeriod(page);

    await page.getByRole('combobox', { name: /교인 선택/ }).click();
    await page.getByRole('option', { name: `${names.giver} (010-1111-2222)` }).click();
    await page.locator('.member-total', { hasText: '50,001원' }).waitFor();
    assert.match(await page.locator('.member-card').innerText(), new RegExp(`${names.giver}\\s+전화: 010-1111-2222\\s+주소: 서울시 종로구`));
    assert.match(await page.locator('.member-total-card').innerText(), new RegExp(`${START} ~ ${END}`));
    assert.equal(await page.locator('.member-count').innerText(), '2회');
    assert.equal(await page.locator('.member-average').innerText(), '평균: 25,001원');
    assert.deepEqual(await tableRows(page), [
      [`${YEAR}-06-01`, `${TAG}주일`, '20,001원', '-', 'transfer', '월정'],
      [`${YEAR}-05-01`, `${TAG}주일`, '30,000원', '주일예배', 'card', '-'],
    ]);

    const saved = await answerSave(page);
    await page.getByRole('button', { name: '엑셀 내보내기' }).click();
    await page.getByText('엑셀 파일을 저장했습니다.', { exact: false }).waitFor();
    assert.match(saved[0].body.filename, new RegExp(`^개인별헌금_${names.giver}_\\d{4}-\\d{2}-\\d{2}\\.xlsx$`));
    const sheet = savedRows(saved[0].body);
    const header = sheet.findIndex((row) => row[0] === '날짜');
    assert.deepEqual(sheet.slice(header), [
      ['날짜', '항목', '금액', '예배', '방법', '메모'],
      [`${YEAR}-06-01`, `${TAG}주일`, 20001, '', 'transfer', '월정'],
      [`${YEAR}-05-01`, `${TAG}주일`, 30000, '주일예배', 'card', ''],
    ]);

    await page.getByRole('combobox', { name: /교인 선택/ }).click();
    await page.getByRole('option', { name: `${names.quiet} (연락처 없음)` }).click();
    await page.locator('.member-total', { hasText: '0원' }).waitFor();
    assert.equal(await page.locator('.member-count').innerText(), '0회');
    assert.equal(await page.locator('.member-average').innerText(), '평균: 0원');
    assert.deepEqual(await tableRows(page), [['데이터가 없습니다']]);

    await page.getByRole('combobox', { name: /교인 선택/ }).click();
    await page.getByRole('option', { name: '선택하세요' }).click();
    await page.getByText('교인을 선택하면 헌금 내역이 표시됩니다').waitFor();
    assert.equal(await page.locator('.member-card').count(), 0);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('groups the period by family and account, each row with the family count', async () => {
    const page = await browser.page('/family-donations');
    await page.getByRole('heading', { name: '👨👩👧👦 가족별 헌금' }).waitFor();
    await setPeriod(page);
    await page.locator('.family-total', { hasText: '75,001원' }).waitFor();
    assert.equal(await page.locator('.family-count').innerText(), '3가족');
    const rows = await tableRows(page);
    const sorted = rows.map((row) => row.join('|')).sort();
    assert.deepEqual(sorted, [
      `${names.giver}|${TAG}주일|57,001원|3회`,
      `${names.head}|${TAG}감사|5,000원|2회`,
      `${names.head}|${TAG}주일|10,000원|2회`,
      `미지정|${TAG}주일|3,000원|1회`,
    ].sort());

    await page.getByRole('button', { name: '엑셀 불러오기' }).click();
    await page.setInputFiles('input[type=file]', xlsxFile('가족.xlsx', '시트', [['가족명'], ['홍길동']]));
    await page.getByRole('button', { name: '불러오기', exact: true }).click();
    const alert = page.getByRole('alert').filter({ hasText: '조회 전용' });
    await alert.waitFor();
    assert.equal(await alert.innerText(), '이 페이지는 조회 전용입니다.\n데이터는 헌금관리, 지출관리, 교인관리에서 등록해주세요.');

    // Either day changing reloads at once.
    await page.getByLabel('종료일').fill(`${YEAR}-06-30`);
    await page.locator('.family-total', { hasText: '57,001원' }).waitFor();
    assert.equal(await page.locator('.family-count').innerText(), '1가족');
    await page.close();
  });
});
