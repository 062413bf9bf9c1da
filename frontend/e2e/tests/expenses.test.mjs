import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import * as XLSX from '@e965/xlsx';
import { BASE, launch } from '../support.mjs';

/** One api_request through the bridge; rejects with the native error text. */
async function api(method, path, body = {}, params = {}) {
  const response = await fetch(`${BASE}/__invoke`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ cmd: 'api_request', args: { request: { method, path, params, body, files: [] } } }),
  });
  const reply = await response.json();
  if (!reply.ok) throw new Error(reply.error);
  return reply.value.data;
}

// Every run works in its own far-away year with its own names, beside the other test files.
const tag = `${process.pid}${Date.now() % 100000}`;
const year = 2100 + ((Number(tag) + 350) % 700);
const START = `${year}-01-01`;
const END = `${year}-12-31`;

/** A leaf account with a code of its own (auto codes of the two types share one number space). */
let codeSeed = 4000 + Math.floor(Math.random() * 4000);
function account(name, type) {
  codeSeed += 1;
  return api('POST', '/api/accounts', {
    account_name: name,
    account_type: type,
    level: 1,
    account_code: `${80 + (codeSeed % 10)}${String(1000 + (codeSeed % 9000)).padStart(4, '0')}`,
  });
}

async function openScreen(browser) {
  const page = await browser.context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  await page.addInitScript(({ start, end }) => {
    sessionStorage.setItem('expense_startDate', JSON.stringify(start));
    sessionStorage.setItem('expense_endDate', JSON.stringify(end));
    sessionStorage.setItem('donation_startDate', JSON.stringify('2001-01-01'));
    sessionStorage.setItem('donation_endDate', JSON.stringify('2001-01-31'));
    window.printCalls = 0;
    window.print = () => {
      window.printCalls += 1;
    };
  }, { start: START, end: END });
  // The first load of a cold browser can be slow on a busy machine.
  await page.goto(`${BASE}/expenses`, { waitUntil: 'domcontentloaded', timeout: 90000 });
  await page.getByRole('heading', { name: '지출 관리' }).waitFor({ timeout: 60000 });
  return page;
}

const row = (page, text) => page.getByRole('row').filter({ hasText: text });

async function choose(page, label, option) {
  await page.getByRole('combobox', { name: label }).click();
  await page.getByRole('option', { name: option }).click();
}

describe('expenses screen', () => {
  let browser;
  let spend;
  before(async () => {
    browser = await launch();
    spend = await account(`지출${tag}`, 'expense');
    await account(`수입${tag}`, 'income');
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
    await row(page, `메모${tag}`).getByText('33,000원').waitFor();
    const [stored] = (await api('GET', '/api/expenses', {}, { start_date: START, end_date: END })).filter(
      (e) => e.account_id === spend.id,
    );
    assert.equal(stored.vendor_name, '');
    assert.equal(stored.description, '');

    await row(page, `메모${tag}`).getByRole('button', { name: '수정' }).click();
    await dialog.getByRole('heading', { name: '지출 수정' }).waitFor();
    await dialog.getByLabel('거래처/부서').fill(`교육부${tag}`);
    await choose(page, '지급방법', '카드');
    await dialog.getByRole('button', { name: '수정' }).click();
    await row(page, `교육부${tag}`).waitFor();
    const [changed] = (await api('GET', '/api/expenses', {}, { start_date: START, end_date: END })).filter(
      (e) => e.account_id === spend.id,
    );
    assert.equal(changed.payment_method, 'card');
    assert.equal(changed.description, `교육부${tag}`);

    const question = new Promise((resolve) =>
      page.once('dialog', (d) => {
        resolve(d.message());
        void d.accept();
      }),
    );
    await row(page, `교육부${tag}`).getByRole('button', { name: '삭제' }).click();
    assert.equal(await question, `지출 지출${tag} 33,000원을 삭제하시겠습니까?`);
    await page.getByRole('alert').filter({ hasText: '지출이 삭제되었습니다.' }).waitFor();
    await page.getByText('데이터가 없습니다').waitFor();
    assert.equal(await page.evaluate(() => sessionStorage.getItem('donation_startDate')), JSON.stringify('2001-01-01'));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('prints, exports and re-imports its own workbook', async () => {
    await api('POST', '/api/expenses', {
      expense_date: `${year}-05-01`,
      vendor_name: `선교부${tag}`,
      account_id: spend.id,
      amount: 4500,
      memo: '회의비',
    });
    const page = await openScreen(browser);
    await row(page, `선교부${tag}`).waitFor();

    await page.getByRole('button', { name: '인쇄' }).click({ timeout: 10000 });
    await page.waitForFunction(() => window.printCalls === 1, null, { timeout: 10000 });
    assert.equal(await page.title(), '지출 관리 목록');
    const printed = await page.locator('#print-root-live').innerText();
    assert.ok(printed.includes(`기간: ${START} ~ ${END}`) && printed.includes('부서'));
    assert.ok(printed.includes(`선교부${tag}`) && printed.includes('4,500원'));
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));

    const saved = [];
    await page.route('**/__invoke', async (route) => {
      const message = JSON.parse(route.request().postData());
      if (message.args?.request?.path !== '/api/export/excel') return route.continue();
      saved.push(message.args.request.body);
      return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: true, value: { data: { path: '/tmp/x.xlsx' } } }) });
    });
    await page.getByRole('button', { name: '엑셀 내보내기' }).click();
    await page.getByRole('alert').filter({ hasText: '엑셀 파일을 저장했습니다.' }).waitFor();
    assert.match(saved[0].filename, /^지출관리_\d{4}-\d{2}-\d{2}\.xlsx$/);
    const exported = XLSX.read(Buffer.from(saved[0].content_base64, 'base64'), { type: 'buffer' });
    const sheet = XLSX.utils.sheet_to_json(exported.Sheets[exported.SheetNames[0]], { header: 1, defval: null });
    assert.deepEqual(sheet[0], ['날짜', '부서', '항목', '금액', '메모']);
    const mine = sheet.filter((r) => r[1] === `선교부${tag}`);
    assert.deepEqual(mine, [[`${year}-05-01`, `선교부${tag}`, `지출${tag}`, 4500, '회의비']]);

    // Back in: the exported row (with its date moved) plus a row without 메모 and one naming an income account.
    const rows = [
      sheet[0],
      [`${year}-06-01`, `선교부${tag}`, `지출${tag}`, 4500, '회의비'],
      [`${year}-06-02`, `재정부${tag}`, `지출${tag}`, '1,200', null],
      [`${year}-06-03`, `재정부${tag}`, `수입${tag}`, 100, null],
    ];
    const upload = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(upload, XLSX.utils.aoa_to_sheet(rows), '지출');
    await page.getByRole('button', { name: '엑셀 불러오기' }).click();
    await page.setInputFiles('input[type=file]', {
      name: '지출.xlsx',
      mimeType: 'application/octet-stream',
      buffer: XLSX.write(upload, { bookType: 'xlsx', type: 'buffer' }),
    });
    await page.getByText('미리보기 (총 3개 행)').waitFor();
    await page.getByRole('button', { name: '불러오기', exact: true }).click();
    const bar = page.getByRole('alert').filter({ hasText: '업로드 완료' });
    await bar.waitFor();
    assert.equal(await bar.innerText(), `업로드 완료: 성공 2개, 실패 1개\n행 3: 항목 "수입${tag}" 찾을 수 없음`);
    const stored = (await api('GET', '/api/expenses', {}, { start_date: `${year}-06-01`, end_date: `${year}-06-30` }))
      .filter((e) => e.account_id === spend.id)
      .sort((a, b) => a.amount - b.amount);
    assert.deepEqual(
      stored.map((e) => [e.amount, e.vendor_name, e.description, e.memo]),
      [
        [1200, `재정부${tag}`, `재정부${tag}`, ''],
        [4500, `선교부${tag}`, '회의비', '회의비'],
      ],
    );
    await row(page, `재정부${tag}`).waitFor();
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
