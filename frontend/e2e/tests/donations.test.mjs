import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { BASE, acceptNextDialog, account, answerSave, api, choose, countPrints, launch, rowWith, savedRows, storedPeriod, xlsxFile } from '../support.mjs';

// Every run works in its own far-away year with its own names, beside the other test files.
const tag = `${process.pid}${Date.now() % 100000}`;
const year = 2100 + (Number(tag) % 700);
const START = `${year}-01-01`;
const END = `${year}-12-31`;

async function openScreen(browser, period = { start: START, end: END }) {
  // The first load of a cold browser can be slow on a busy machine.
  const page = await browser.page('/donations', {
    scripts: [storedPeriod('donation', period), countPrints],
    goto: { waitUntil: 'domcontentloaded', timeout: 90000 },
  });
  await page.getByRole('heading', { name: '헌금 관리' }).waitFor({ timeout: 60000 });
  return page;
}

describe('offerings screen', () => {
  let browser;
  let member;
  let income;
  before(async () => {
    browser = await launch();
    income = await account(BASE, 'income', `헌금${tag}`);
    member = await api(BASE, 'POST', '/api/members', { body: { name: `홍${tag}`, phone: '010-2222-3333' } });
  });
  after(() => browser.close());

  it('loads the stored period, adds with the server error, changes and deletes an offering', async () => {
    const page = await openScreen(browser);
    await page.getByText('데이터가 없습니다').waitFor();
    const lists = page.requests.filter((r) => r.path === '/api/donations/');
    assert.deepEqual(lists[0].params, { start_date: START, end_date: END, limit: 50, offset: 0 });
    assert.ok(!page.requests.some((r) => r.path === '/api/settings/data-period'));

    await page.getByRole('button', { name: '헌금 등록' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: '헌금 등록' }).waitFor();
    await dialog.getByRole('button', { name: '등록' }).click();
    await dialog.getByText('헌금 항목을 선택해주세요').waitFor();
    await dialog.getByLabel('날짜').fill(`${year}-03-05`);
    await choose(page, '교인', `홍${tag}`);
    await choose(page, '헌금 항목', `헌금${tag}`);
    await dialog.getByLabel('금액').fill('0.5');
    await dialog.getByRole('button', { name: '등록' }).click();
    await dialog.getByText('등록 실패: amount must be greater than 0').waitFor();

    await dialog.getByLabel('금액').fill('12000');
    await choose(page, '납입방법', '계좌이체');
    await dialog.getByRole('button', { name: '등록' }).click();
    await dialog.waitFor({ state: 'hidden' });
    await rowWith(page, `홍${tag}`).getByText('12,000원').waitFor();
    const [stored] = await api(BASE, 'GET', '/api/donations', { params: { start_date: START, end_date: END, member_id: member.id } });
    assert.equal(stored.donor_name, `홍${tag}`);
    assert.equal(stored.payment_method, 'bank_transfer');

    await rowWith(page, `홍${tag}`).getByRole('button', { name: '수정' }).click();
    await dialog.getByRole('heading', { name: '헌금 수정' }).waitFor();
    assert.equal(await dialog.getByLabel('금액').inputValue(), '12000');
    await dialog.getByLabel('금액').fill('15000.9');
    await dialog.getByRole('button', { name: '수정' }).click();
    await rowWith(page, `홍${tag}`).getByText('15,000원').waitFor();

    const question = acceptNextDialog(page);
    await rowWith(page, `홍${tag}`).getByRole('button', { name: '삭제' }).click();
    assert.equal(await question, `헌금 홍${tag} 15,000원을 삭제하시겠습니까?`);
    await page.getByRole('alert').filter({ hasText: '헌금이 삭제되었습니다.' }).waitFor();
    await page.getByText('데이터가 없습니다').waitFor();
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('while the list is reloading: 수정 waits for the saved row, and a deleted row is gone at once', async () => {
    const name = `보류${tag}`;
    await api(BASE, 'POST', '/api/donations', {
      body: { donation_date: `${year}-04-01`, donor_name: name, account_id: income.id, amount: 708888 },
    });
    const page = await openScreen(browser);
    const row = rowWith(page, name);
    await row.getByText('708,888원').waitFor();
    // The screen's list reads wait while the gate is shut, as on a busy book.
    const gate = { shut: null, open: () => undefined };
    await page.route('**/__invoke', async (route) => {
      const request = JSON.parse(route.request().postData()).args?.request;
      if (gate.shut && request?.method === 'GET' && request.path === '/api/donations/') await gate.shut;
      return route.fallback();
    });
    const shut = () => (gate.shut = new Promise((resolve) => (gate.open = resolve)));
    const open = () => {
      gate.shut = null;
      gate.open();
    };

    shut();
    await row.getByRole('button', { name: '수정' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('금액').fill('709999');
    await dialog.getByRole('button', { name: '수정' }).click();
    await dialog.waitFor({ state: 'hidden' });
    // The row still shows the amount from before the save: its 수정 is off until the list holds the save.
    assert.ok(await row.getByRole('button', { name: '수정' }).isDisabled());
    open();
    await row.getByText('709,999원').waitFor();
    await row.getByRole('button', { name: '수정' }).click();
    assert.equal(await dialog.getByLabel('금액').inputValue(), '709999');
    await dialog.getByRole('button', { name: '취소' }).click();
    await dialog.waitFor({ state: 'hidden' });

    shut();
    const question = acceptNextDialog(page);
    await row.getByRole('button', { name: '삭제' }).click();
    await question;
    await page.getByRole('alert').filter({ hasText: '헌금이 삭제되었습니다.' }).waitFor();
    assert.equal(await row.count(), 0);
    open();
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('asks for the data period when none is stored, swaps a reversed period on 조회', async () => {
    const page = await openScreen(browser, null);
    await page.waitForFunction(() => sessionStorage.getItem('donation_endDate') !== null);
    assert.ok(page.requests.some((r) => r.path === '/api/settings/data-period'));
    await page.getByLabel('시작일').fill(`${year}-12-31`);
    await page.getByLabel('종료일').fill(`${year}-01-01`);
    await page.getByRole('button', { name: '조회' }).click();
    await page.waitForFunction((start) => document.querySelector('input[type=date]')?.value === start, START);
    assert.equal(await page.getByLabel('종료일').inputValue(), END);
    assert.equal(await page.evaluate(() => sessionStorage.getItem('donation_startDate')), JSON.stringify(START));
    await page.waitForFunction(() => document.body.innerText.includes('총'));
    const listed = page.requests.filter((r) => r.path === '/api/donations/').length;
    await page.getByLabel('종료일').fill('');
    await page.getByRole('button', { name: '조회' }).click();
    await page.waitForTimeout(300);
    assert.equal(page.requests.filter((r) => r.path === '/api/donations/').length, listed);
    assert.equal(await page.evaluate(() => sessionStorage.getItem('donation_endDate')), JSON.stringify(''));
    await page.close();
  });

  it('prints and exports the current page and imports a workbook with namesakes', async () => {
    const item = `감사${tag}`;
    const gift = await account(BASE, 'income', item);
    const kim1 = await api(BASE, 'POST', '/api/members', { body: { name: `김${tag}`, phone: '010-1234-5678' } });
    await api(BASE, 'POST', '/api/members', { body: { name: `김${tag}`, phone: '010-8765-4321' } });
    await api(BASE, 'POST', '/api/donations', {
      body: { donation_date: `${year}-06-01`, donor_name: `방문${tag}`, account_id: gift.id, amount: 7000, memo: '내보내기' },
    });
    const page = await openScreen(browser);
    await rowWith(page, `방문${tag}`).waitFor();

    const saved = await answerSave(page);
    await page.getByRole('button', { name: '엑셀 내보내기' }).click();
    await page.getByRole('alert').filter({ hasText: '엑셀 파일을 저장했습니다.' }).waitFor();
    assert.match(saved[0].body.filename, /^헌금관리_\d{4}-\d{2}-\d{2}\.xlsx$/);
    const sheet = savedRows(saved[0].body);
    assert.deepEqual(sheet[0], ['날짜', '성명', '교인번호', '항목', '금액', '메모', '계정코드']);
    // A giver who is no member has no member code.
    assert.ok(sheet.some((r) => JSON.stringify(r) === JSON.stringify([`${year}-06-01`, `방문${tag}`, '', item, 7000, '내보내기', gift.account_code])));

    await page.getByRole('button', { name: '인쇄' }).click({ timeout: 10000 });
    await page.waitForFunction(() => window.printCalls === 1, null, { timeout: 10000 });
    assert.equal(await page.title(), '헌금 관리 목록');
    const printed = await page.locator('#print-root-live').innerText();
    assert.ok(printed.includes(`기간: ${START} ~ ${END}`));
    assert.ok(printed.includes(`방문${tag}`) && printed.includes('7,000원'));
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));

    const rows = [
      ['날짜', '성명', '항목', '금액', '전화번호', '납입방법'],
      [`${year}-07-01`, `김${tag}`, item, 1000, '010 1234 5678', null],
      [`${year}-07-02`, `김${tag}`, item, 2000, null, '계좌이체'],
      [`${year}-07-03`, `홍${tag}`, `없는항목${tag}`, 3000, null, null],
      [45356, `홍${tag}`, item, 4000, null, null],
    ];
    await page.getByRole('button', { name: '엑셀 불러오기' }).click();
    await page.setInputFiles('input[type=file]', xlsxFile('헌금.xlsx', '헌금', rows));
    await page.getByText('미리보기 (총 4개 행)').waitFor();
    await page.getByRole('button', { name: '불러오기', exact: true }).click();
    const bar = page.getByRole('alert').filter({ hasText: '업로드 완료' });
    await bar.waitFor();
    assert.equal(
      await bar.innerText(),
      [
        '업로드 완료: 성공 2개, 실패 2개',
        `행 3: "김${tag}" 동명이인 2명 — 교인번호(교인번호 열) 또는 전화번호(전화번호 열)를 추가하면 정확히 연결됩니다. 이름만 저장합니다.`,
        `행 4: 항목 "없는항목${tag}" 찾을 수 없음`,
        '행 5: donation_date must be YYYY-MM-DD',
      ].join('\n'),
    );
    const stored = await api(BASE, 'GET', '/api/donations', { params: { start_date: `${year}-07-01`, end_date: `${year}-07-02` } });
    const mine = stored.filter((d) => d.account_id === gift.id).sort((a, b) => a.amount - b.amount);
    assert.deepEqual(
      mine.map((d) => [d.amount, d.member_id, d.donor_name, d.payment_method]),
      [
        [1000, kim1.id, `김${tag}`, 'cash'],
        [2000, null, `김${tag}`, 'bank_transfer'],
      ],
    );
    await rowWith(page, `${year}-07-02`).waitFor();
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
