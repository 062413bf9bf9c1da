import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { BASE, account, answerSave, api, dataPeriodOf, fixturePath, freshYear, launch, okReply, readWorkbook, savedRows, storedPeriod, TODAY, xlsxFile } from '../support.mjs';

const tag = `${process.pid}${Date.now() % 100000}`;
const YEAR = await freshYear(1600, 100);

/**
 * Amount cells as other spreadsheet programs write them, and what each must be
 * stored as (null: the row is refused). Row k of the sheet carries the memo `c{k}`.
 */
const AMOUNT_CELLS = [
  ['1 250 000', 1250000],
  ['1\u00a0250\u00a0000', 1250000],
  ['1\u202f250\u202f000원', 1250000],
  [' 1,250,000 원 ', 1250000],
  ['12만원', null],
  ['1.250.000', null],
  ['1.250', null],
  ['1250000.5', 1250000.5],
  [2500, 2500],
  [{ t: 'n', v: 7000, f: '3000+4000' }, 7000],
  ['5천원', null],
  ['-5,000', null],
];

/**
 * A workbook of one row per amount cell under `header`, whose last heading
 * ("비고") is merged over two columns; `cells(k, amount)` gives row k's cells
 * before that pair.
 */
function amountWorkbook(header, cells) {
  const rows = [[...header, '비고', null], ...AMOUNT_CELLS.map(([amount], k) => [...cells(k + 1, amount), '가', '나'])];
  const merges = [{ s: { r: 0, c: header.length }, e: { r: 0, c: header.length + 1 } }];
  return xlsxFile('금액.xlsx', 'Sheet1', rows, { merges });
}

describe('Excel export and import in the browser', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(() => browser.close());

  it('sends the workbook to the native save and shows the saved path', async () => {
    const page = await browser.page(fixturePath('excel'));
    const saved = await answerSave(page, okReply({ path: '/home/u/Downloads/교인_목록.xlsx' }));
    await page.getByRole('button', { name: '엑셀 내보내기' }).click();
    const alert = page.getByRole('alert');
    await alert.waitFor();
    assert.equal(await alert.innerText(), '엑셀 파일을 저장했습니다.\n/home/u/Downloads/교인_목록.xlsx');
    assert.equal(saved.length, 1);
    assert.equal(saved[0].method, 'POST');
    assert.equal(saved[0].body.filename, `교인_목록_${TODAY}.xlsx`);
    const { names, rows } = readWorkbook(Buffer.from(saved[0].body.content_base64, 'base64'));
    assert.deepEqual(names, ['교인 목록']);
    assert.deepEqual(rows, [['교인 목록', null], ['2024년', null], [null, null], ['이름', '헌금액'], ['홍길동', 12000], ['김철수', 3500]]);
    await page.close();
  });

  it('falls back to a browser download with the same name when the save fails', async () => {
    const page = await browser.page(fixturePath('excel'));
    // The program's folder for workbooks is taken by a file of that name.
    await answerSave(page, { ok: false, error: 'File exists (os error 17)' });
    const download = page.waitForEvent('download');
    await page.getByRole('button', { name: '엑셀 내보내기' }).click();
    const file = await download;
    assert.equal(file.suggestedFilename(), `교인_목록_${TODAY}.xlsx`);
    const { rows } = readWorkbook(readFileSync(await file.path()));
    assert.deepEqual(rows.at(-1), ['김철수', 3500]);
    const alert = page.getByRole('alert');
    await alert.waitFor();
    assert.equal(
      await alert.innerText(),
      [
        '프로그램의 저장 폴더에 엑셀 파일을 저장하지 못해 브라우저 다운로드 방식으로 처리했습니다.',
        `파일 위치: 브라우저의 다운로드 폴더 (교인_목록_${TODAY}.xlsx)`,
        '원인: File exists (os error 17)',
      ].join('\n'),
    );
    await page.close();
  });

  it('previews a chosen workbook and hands its rows to the screen', async () => {
    const page = await browser.page(fixturePath('excel'));
    await page.getByRole('button', { name: '엑셀 불러오기' }).click();
    const rows = [['이름', '금액', '날짜'], ...Array.from({ length: 6 }, (_, k) => [`교인${k + 1}`, (k + 1) * 1000, '2024-03-01'])];
    await page.setInputFiles('input[type=file]', xlsxFile('명단.xlsx', '명단', rows));
    await page.getByText('미리보기 (총 6개 행)').waitFor();
    assert.ok(await page.getByText('선택된 파일: 명단.xlsx').isVisible());
    assert.ok(await page.getByText('* 첫 5개 행만 표시됩니다').isVisible());
    await page.getByRole('button', { name: '불러오기', exact: true }).click();
    await page.waitForFunction(() => window.fixture.imported !== null);
    const imported = await page.evaluate(() => window.fixture.imported);
    assert.equal(imported.length, 6);
    assert.deepEqual(imported[0], { 이름: '교인1', 금액: 1000, 날짜: '2024-03-01' });
    await page.close();
  });

  // A screen's own workbook brought back on it (the settlement's under its title block) stores every record once more.
  it('imports its own export again on the settlement, offerings and expenses screens', async () => {
    const member = await api(BASE, 'POST', '/api/members', { body: { name: `왕복${tag}` } });
    const offering = (year, item, day, amount) =>
      api(BASE, 'POST', '/api/donations', { body: { donation_date: `${year}-06-${day}`, account_id: item.id, amount, member_id: member.id, donor_name: member.name } });
    const expense = (year, item, day, amount) =>
      api(BASE, 'POST', '/api/expenses', { body: { expense_date: `${year}-06-${day}`, account_id: item.id, amount, vendor_name: '문구점' } });
    const screens = [
      {
        path: '/settlement',
        seed: (year, income, spent) => [offering(year, income, '03', 31000), expense(year, spent, '04', 42000)],
        open: (year) => browser.page('/settlement', { answers: { '/api/settings/data-period': dataPeriodOf(year) } }),
        shown: (page, income) => page.locator('.print-sheet tr', { hasText: income.account_name }).waitFor(),
        done: '엑셀 불러오기 완료: 성공 2건, 실패 0건',
      },
      {
        path: '/donations',
        seed: (year, income) => [offering(year, income, '05', 15000), offering(year, income, '06', 16000)],
        open: (year) => browser.page('/donations', { scripts: [storedPeriod('donation', { start: `${year}-01-01`, end: `${year}-12-31` })] }),
        shown: (page, income) => page.locator('.data-table tbody tr', { hasText: income.account_name }).nth(1).waitFor(),
        done: '업로드 완료: 성공 2개, 실패 0개',
      },
      {
        path: '/expenses',
        seed: (year, income, spent) => [expense(year, spent, '07', 17000), expense(year, spent, '08', 18000)],
        open: (year) => browser.page('/expenses', { scripts: [storedPeriod('expense', { start: `${year}-01-01`, end: `${year}-12-31` })] }),
        shown: (page, income, spent) => page.locator('.data-table tbody tr', { hasText: spent.account_name }).nth(1).waitFor(),
        done: '업로드 완료: 성공 2개, 실패 0개',
      },
    ];
    for (const screen of screens) {
      const year = await freshYear(1600, 100);
      const named = async (type, account_name) => ({ ...(await account(BASE, type, account_name)), account_name });
      const income = await named('income', `왕복수입${year}${tag}`);
      const spent = await named('expense', `왕복지출${year}${tag}`);
      await Promise.all(screen.seed(year, income, spent));
      const params = { start_date: `${year}-01-01`, end_date: `${year}-12-31` };
      const records = async () => {
        const [offerings, expenses] = await Promise.all([api(BASE, 'GET', '/api/donations', { params }), api(BASE, 'GET', '/api/expenses', { params })]);
        return [
          ...offerings.map((row) => ['수입', row.donation_date, row.account_id, row.amount, row.donor_name]),
          // The expenses list exports its department, not the vendor.
          ...expenses.map((row) => ['지출', row.expense_date, row.account_id, row.amount]),
        ].sort();
      };
      const before = await records();
      const page = await screen.open(year);
      await screen.shown(page, income, spent);
      const saved = await answerSave(page);
      await page.getByRole('button', { name: '엑셀 내보내기' }).click();
      await page.getByRole('alert').filter({ hasText: '엑셀 파일을 저장했습니다.' }).waitFor();
      await page.getByRole('button', { name: '엑셀 불러오기' }).click();
      const buffer = Buffer.from(saved[0].body.content_base64, 'base64');
      await page.setInputFiles('input[type=file]', { name: saved[0].body.filename, mimeType: 'application/octet-stream', buffer });
      await page.getByText('미리보기 (총 2개 행)').waitFor();
      await page.getByRole('button', { name: '불러오기', exact: true }).click();
      await page.getByRole('alert').filter({ hasText: screen.done }).waitFor();
      assert.deepEqual(await records(), [...before, ...before].sort(), screen.path);
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  });

  // 기타 stands under two 관 of each kind and two members share a name (other codes and phones): every record
  // comes back in its own 기타 and with its own member, by the member code written beside the name; an offering
  // of that name from no member comes back without one, with the namesake warning.
  it('brings every record back in its own account and with its own member where names repeat', async () => {
    const chart = async (type, first, second) => {
      const under = async (name) => {
        const gwan = await account(BASE, type, `${name}${tag}`);
        const body = { account_type: type, level: 2, parent_id: gwan.id, account_code: `${gwan.account_code}01`, account_name: `기타${tag}` };
        return { ...(await api(BASE, 'POST', '/api/accounts', { body })), ...body };
      };
      return [await under(first), await under(second)];
    };
    const [purpose, misc] = await chart('income', '목적헌금', '잡수입');
    const [mission, office] = await chart('expense', '선교비', '행정비');
    const namesake = `김민수${tag}`;
    const members = [];
    for (const [name, phone] of [[namesake, '010-1000-0001'], [namesake, '010-1000-0002'], [`유일${tag}`, '010-1000-0003']]) {
      members.push({ ...(await api(BASE, 'POST', '/api/members', { body: { name, phone } })), name });
    }
    const offering = (year, item, day, amount, member) =>
      api(BASE, 'POST', '/api/donations', { body: { donation_date: `${year}-09-${day}`, account_id: item.id, amount, member_id: member.id, donor_name: member.name } });
    const expense = (year, item, day, amount) =>
      api(BASE, 'POST', '/api/expenses', { body: { expense_date: `${year}-09-${day}`, account_id: item.id, amount, vendor_name: '문구점' } });
    const visitor = (year) =>
      api(BASE, 'POST', '/api/donations', { body: { donation_date: `${year}-09-08`, account_id: misc.id, amount: 40000, member_id: null, donor_name: namesake } });
    const offerings = (year) => [
      offering(year, misc, '03', 1_234_567_890, members[1]),
      offering(year, purpose, '04', 30000, members[2]),
      offering(year, purpose, '05', 20000, members[0]),
      visitor(year),
    ];
    const expenses = (year) => [expense(year, office, '06', 5000), expense(year, mission, '07', 7000)];
    const screens = [
      { path: '/settlement', seed: (year) => [...offerings(year), ...expenses(year)], rows: 6, done: '엑셀 불러오기 완료: 성공 6건, 실패 0건',
        open: (year) => browser.page('/settlement', { answers: { '/api/settings/data-period': dataPeriodOf(year) } }),
        shown: (page) => page.locator('.print-sheet tr', { hasText: `기타${tag}` }).nth(1).waitFor(), codes: true },
      { path: '/donations', seed: offerings, rows: 4, done: '업로드 완료: 성공 4개, 실패 0개',
        open: (year) => browser.page('/donations', { scripts: [storedPeriod('donation', { start: `${year}-01-01`, end: `${year}-12-31` })] }),
        shown: (page) => page.locator('.data-table tbody tr', { hasText: `기타${tag}` }).nth(3).waitFor(), codes: true },
      { path: '/expenses', seed: expenses, rows: 2, done: '업로드 완료: 성공 2개, 실패 0개',
        open: (year) => browser.page('/expenses', { scripts: [storedPeriod('expense', { start: `${year}-01-01`, end: `${year}-12-31` })] }),
        shown: (page) => page.locator('.data-table tbody tr', { hasText: `기타${tag}` }).nth(1).waitFor() },
    ];
    for (const screen of screens) {
      const year = await freshYear(1600, 100);
      await Promise.all(screen.seed(year));
      const params = { start_date: `${year}-01-01`, end_date: `${year}-12-31` };
      const records = async () => {
        const [given, spent] = await Promise.all([api(BASE, 'GET', '/api/donations', { params }), api(BASE, 'GET', '/api/expenses', { params })]);
        return [...given.map((row) => ['수입', row.account_id, row.amount, row.member_id, row.donor_name]), ...spent.map((row) => ['지출', row.account_id, row.amount])];
      };
      const before = await records();
      const page = await screen.open(year);
      await screen.shown(page);
      const saved = await answerSave(page);
      await page.getByRole('button', { name: '엑셀 내보내기' }).click();
      await page.getByRole('alert').filter({ hasText: '엑셀 파일을 저장했습니다.' }).waitFor();
      await page.getByRole('button', { name: '엑셀 불러오기' }).click();
      await page.setInputFiles('input[type=file]', { name: saved[0].body.filename, mimeType: 'application/octet-stream', buffer: Buffer.from(saved[0].body.content_base64, 'base64') });
      await page.getByText(`미리보기 (총 ${screen.rows}개 행)`).waitFor();
      await page.getByRole('button', { name: '불러오기', exact: true }).click();
      const bar = page.getByRole('alert').filter({ hasText: screen.done });
      await bar.waitFor();
      // Each offering's member code stands beside its name; the one from no member has none, and only its row warns.
      const sheet = savedRows(saved[0].body);
      const header = sheet.findIndex((row) => row.includes('금액'));
      const code = sheet[header].indexOf('교인번호');
      assert.equal(code >= 0, Boolean(screen.codes), screen.path);
      const withoutMember = sheet.flatMap((row, k) => (k > header && row.includes(namesake) && !row[code] ? [k + 1] : []));
      assert.equal(withoutMember.length, screen.codes ? 1 : 0, screen.path);
      assert.deepEqual(
        (await bar.innerText()).split('\n').slice(1),
        withoutMember.map((n) => `행 ${n}: "${namesake}" 동명이인 2명 — 교인번호(교인번호 열) 또는 전화번호(전화번호 열)를 추가하면 정확히 연결됩니다. 이름만 저장합니다.`),
        screen.path,
      );
      assert.deepEqual((await records()).sort(), [...before, ...before].sort(), screen.path);
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  });

  it('stores each imported amount whole or refuses its row, on the offerings and the expenses screens', async () => {
    const screens = [
      {
        path: '/donations',
        heading: '헌금 관리',
        period: 'donation',
        list: '/api/donations',
        type: 'income',
        header: ['날짜', '성명', '항목', '금액', '메모'],
        cells: (item) => (k, amount) => [`${YEAR}-05-${String(k).padStart(2, '0')}`, `가져옴${tag}`, item, amount, `c${k}`],
      },
      {
        path: '/expenses',
        heading: '지출 관리',
        period: 'expense',
        list: '/api/expenses',
        type: 'expense',
        header: ['날짜', '항목', '금액', '메모'],
        cells: (item) => (k, amount) => [`${YEAR}-05-${String(k).padStart(2, '0')}`, item, amount, `c${k}`],
      },
    ];
    const whole = AMOUNT_CELLS.flatMap(([, stored], k) => (stored === null ? [] : [[`c${k + 1}`, stored]]));
    const refused = AMOUNT_CELLS.flatMap(([, stored], k) => (stored === null ? [k + 1] : []));
    for (const screen of screens) {
      const item = `금액${screen.type}${tag}`;
      const target = await account(BASE, screen.type, item);
      const page = await browser.page(screen.path, {
        scripts: [storedPeriod(screen.period, { start: `${YEAR}-01-01`, end: `${YEAR}-12-31` })],
      });
      await page.getByRole('heading', { name: screen.heading }).waitFor();
      await page.getByRole('button', { name: '엑셀 불러오기' }).click();
      await page.setInputFiles('input[type=file]', amountWorkbook(screen.header, screen.cells(item)));
      await page.getByText(`미리보기 (총 ${AMOUNT_CELLS.length}개 행)`).waitFor();
      const headings = await page.$$eval('[role=dialog] thead th', (cells) => cells.map((cell) => cell.innerText));
      assert.deepEqual(headings, [...screen.header, '비고'], screen.path);
      await page.getByRole('button', { name: '불러오기', exact: true }).click();
      const bar = page.getByRole('alert').filter({ hasText: '업로드 완료' });
      await bar.waitFor();
      const stored = (await api(BASE, 'GET', screen.list, { params: { start_date: `${YEAR}-01-01`, end_date: `${YEAR}-12-31` } }))
        .filter((row) => row.account_id === target.id)
        .map((row) => [row.memo, row.amount])
        .sort(([a], [b]) => Number(a.slice(1)) - Number(b.slice(1)));
      assert.deepEqual(stored, whole, screen.path);
      const [counts, ...warnings] = (await bar.innerText()).split('\n');
      assert.equal(counts, `업로드 완료: 성공 ${stored.length}개, 실패 ${AMOUNT_CELLS.length - stored.length}개`, screen.path);
      // Row k of the cells stands in sheet row k + 1, under the header.
      assert.deepEqual(warnings, refused.slice(0, 3).map((k) => `행 ${k + 1}: 잘못된 금액`), screen.path);
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  });
});
