// States where a screen could name one thing and show another: a period typed
// with the keyboard, refusals and failed loads, paging after deletes, results
// shown out of sight, and codes or names that no longer fit what was chosen.
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  SEAL_PNG,
  acceptDialogs,
  api,
  choose,
  countPrints,
  dataPeriodOf,
  errorReply,
  freshYear,
  launch,
  leafAccount,
  rowWith,
  startOwnBridge,
  storedPeriod,
  waitInWindow,
} from '../support.mjs';

// Years of this file's own, far from the other files' and from today.
const YEAR = await freshYear(1700, 100);
const TAG = `S${Date.now().toString(36)}`;
/** Where a screenshot of a message that must be seen is left, to be looked at. */
const shot = (name) => join(tmpdir(), `selvane-states-${name}.png`);

/** Waits (polling, without a fixed delay) until `check` holds. */
async function until(check, what) {
  for (let waited = 0; !check(); waited += 50) {
    if (waited > 60000) throw new Error(`never happened: ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

/**
 * Puts the cursor on the year of a date field, wherever the browser's locale
 * places it: each part is tried with ArrowUp (and put back with ArrowDown)
 * until the year is the part that moved.
 */
async function focusYear(page, field) {
  const before = await field.inputValue();
  await field.focus();
  for (let part = 0; part < 3; part += 1) {
    await page.keyboard.press('ArrowUp');
    const moved = (await field.inputValue()).slice(0, 4) !== before.slice(0, 4);
    await page.keyboard.press('ArrowDown');
    if (moved) return;
    await page.keyboard.press('ArrowRight');
  }
  throw new Error('the date field has no year part');
}

/** Answers the lists of offerings whose period starts in `year` with a database failure. */
const failingYear = (year) => (request) =>
  String(request.params?.start_date ?? '').startsWith(String(year)) ? errorReply('database is locked') : null;

describe('screens that show what they name', () => {
  let own;
  let browser;
  let income;
  before(async () => {
    own = await startOwnBridge();
    browser = await launch(own.base);
    await browser.warm('/');
    income = await leafAccount(own.base, 'income', `${TAG}헌금`);
    await leafAccount(own.base, 'expense', `${TAG}관리`);
  });
  after(async () => {
    await browser.close();
    await own.stop();
  });

  // A year typed digit by digit reads 0001-…, 0017-…, 0174-… on its way: none is loaded,
  // and the reversed range is put in order for the request only, not in the fields.
  const typedScreens = [
    { path: '/journal', list: '/api/journal/', scripts: [storedPeriod('journal', { start: `${YEAR}-01-01`, end: `${YEAR}-12-31` })] },
    { path: '/period-summary', list: '/api/donations/', answers: { '/api/settings/data-period': dataPeriodOf(YEAR) } },
  ];
  for (const screen of typedScreens) {
    it(`${screen.path}: a year typed into 종료일 loads once, in order, without moving the fields`, async () => {
      const page = await browser.page(screen.path, { scripts: screen.scripts ?? [], answers: screen.answers });
      const start = page.getByLabel('시작일');
      const end = page.getByLabel('종료일');
      await page.waitForFunction(() => document.querySelectorAll('input[type="date"]')[1]?.value);
      await until(() => page.requests.some((r) => r.path === screen.list), 'the first load');
      const startDay = await start.inputValue();
      const endDay = await end.inputValue();
      const typed = YEAR - 3;
      const probed = page.requests.length;
      await focusYear(page, end);
      // Finding the year loaded the days it passed through; the last of them is the period again.
      await until(() => {
        const last = page.requests.slice(probed).filter((r) => r.path === screen.list).at(-1);
        return last && [last.params.start_date, last.params.end_date].join() === [startDay, endDay].join();
      }, 'the period back as it was');
      const sent = page.requests.length;

      await page.keyboard.type(String(typed), { delay: 80 });
      const wanted = `${typed}${endDay.slice(4)}`;
      await until(() => page.requests.slice(sent).some((r) => r.path === screen.list), 'the load of the typed day');
      assert.equal(await end.inputValue(), wanted);
      assert.equal(await start.inputValue(), startDay);
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('type')), 'date');
      const loads = page.requests.slice(sent).filter((r) => r.path === screen.list);
      assert.deepEqual(
        loads.map((r) => [r.params.start_date, r.params.end_date]),
        [[wanted, startDay]],
      );
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  it('a receipt refused after the print was confirmed shows why and keeps the typed number', async () => {
    const holder = await api(own.base, 'POST', '/api/members', { body: { name: `${TAG}선점` } });
    const giver = await api(own.base, 'POST', '/api/members', { body: { name: `${TAG}영수` } });
    const page = await browser.page('/tax-receipt', { scripts: [countPrints] });
    const yearBox = page.getByRole('combobox').nth(1);
    await page.waitForFunction((el) => /년$/.test(el.textContent), await yearBox.elementHandle());
    const year = Number((await yearBox.textContent()).replace('년', ''));
    await api(own.base, 'POST', '/api/donations', {
      body: { member_id: giver.id, account_id: income.id, amount: 40000, donation_date: `${year}-05-01` },
    });
    const taken = `${year}-0009`;
    await api(own.base, 'POST', '/api/tax-receipts', {
      body: { tax_year: year, member_id: holder.id, total_amount: 1, receipt_number: taken, issue_date: `${year}-12-31`, memo: '' },
    });
    const dialogs = acceptDialogs(page);

    await page.getByRole('combobox').first().click();
    await page.getByRole('option', { name: new RegExp(`${TAG}영수`) }).click();
    await page.getByText('합계: 40,000원 / 1건').waitFor();
    const serial = page.getByLabel('일련번호');
    const offered = await api(own.base, 'GET', '/api/tax-receipts/next-serial', { params: { year, member_id: giver.id } });
    await page.waitForFunction(([el, want]) => el.value === want, [await serial.elementHandle(), offered.next_number]);
    await serial.fill(taken);
    await page.getByRole('button', { name: '인쇄', exact: true }).click();
    await page.waitForFunction(() => window.printCalls === 1);
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    const refusal = page.getByRole('alert').filter({ hasText: '기부금영수증 저장 실패: 이미 사용 중인 일련번호입니다' });
    await refusal.waitFor();
    await waitInWindow(refusal);
    assert.match(await refusal.innerText(), new RegExp(`이미 사용 중인 일련번호입니다: ${taken}`));
    assert.equal(await serial.inputValue(), taken);
    assert.equal(dialogs.length, 1);
    await page.screenshot({ path: shot('receipt-refused') });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('the donor name of an offering follows its member unless it was typed', async () => {
    const first = await api(own.base, 'POST', '/api/members', { body: { name: `${TAG}홍길동` } });
    const second = await api(own.base, 'POST', '/api/members', { body: { name: `${TAG}이영희` } });
    const day = `${YEAR}-07-07`;
    const cases = [
      { memo: `${TAG}이름없음`, donor: '', shown: `${TAG}홍길동`, after: `${TAG}이영희` },
      { memo: `${TAG}입력이름`, donor: `${TAG}무명`, shown: `${TAG}무명`, after: `${TAG}무명` },
    ];
    for (const c of cases) {
      const body = { member_id: first.id, account_id: income.id, amount: 10000, donation_date: day, memo: c.memo };
      if (c.donor) body.donor_name = c.donor;
      c.id = (await api(own.base, 'POST', '/api/donations', { body })).id;
    }
    const page = await browser.page('/donations', { scripts: [storedPeriod('donation', { start: day, end: day })] });
    for (const c of cases) {
      await rowWith(page, c.memo).getByRole('button', { name: '수정' }).click();
      const dialog = page.getByRole('dialog');
      const donor = dialog.getByLabel('헌금자 이름');
      await page.waitForFunction((el) => el.value !== '', await donor.elementHandle());
      assert.equal(await donor.inputValue(), c.shown, c.memo);
      await choose(page, '교인', new RegExp(`^${TAG}이영희`));
      await page.waitForFunction(([el, want]) => el.value === want, [await donor.elementHandle(), c.after]);
      await dialog.getByRole('button', { name: '수정' }).click();
      await dialog.waitFor({ state: 'detached' });
      const stored = (await api(own.base, 'GET', '/api/donations', { params: { start_date: day, end_date: day } })).find(
        (row) => row.id === c.id,
      );
      assert.deepEqual([stored.member_id, stored.donor_name], [second.id, c.after], c.memo);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('deleting the rows of the last page shows a true range', async () => {
    const day = `${YEAR}-09-09`;
    for (let k = 0; k < 51; k += 1)
      await api(own.base, 'POST', '/api/donations', {
        body: { donor_name: `${TAG}쪽${k}`, account_id: income.id, amount: 1000 + k, donation_date: day, memo: `${TAG}쪽${k}` },
      });
    const page = await browser.page('/donations', { scripts: [storedPeriod('donation', { start: day, end: day })] });
    acceptDialogs(page);
    const range = page.locator('.MuiTablePagination-displayedRows');
    await range.filter({ hasText: '1-50 / 총 51건' }).waitFor();
    await page.click('button[aria-label="Go to next page"]');
    await range.filter({ hasText: '51-51 / 총 51건' }).waitFor();
    await page.locator('.data-table tbody tr').getByRole('button', { name: '삭제' }).click();
    await page.getByRole('alert').filter({ hasText: '헌금이 삭제되었습니다.' }).waitFor();
    await range.filter({ hasText: '1-50 / 총 50건' }).waitFor();
    assert.equal(await page.locator('.data-table tbody tr').count(), 50);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  describe('a failed load drops the figures of the period left, names the period chosen and is shown', () => {
    const year = YEAR + 40;
    before(async () => {
      await api(own.base, 'POST', '/api/donations', {
        body: { donor_name: `${TAG}실패`, account_id: income.id, amount: 70000, donation_date: `${year}-03-03` },
      });
    });
    const answers = { '/api/settings/data-period': dataPeriodOf(year), '/api/donations/': failingYear(year + 1) };
    const byYear = (page) => choose(page, '연도', `${year + 1}년`);
    const byFields = async (page) => {
      await page.getByLabel('시작일').fill(`${year + 1}-01-01`);
      await page.getByLabel('종료일').fill(`${year + 1}-12-31`);
    };

    for (const { path, change, failure, heading } of [
      { path: '/monthly-summary', change: byYear, failure: `${year + 1}년 월간 집계 조회 실패: database is locked`, heading: `${year + 1}년 총 수입` },
      { path: '/settlement', change: byYear, failure: '결산 데이터 조회 실패: database is locked', heading: `${year + 1}년 결산 보고서` },
      { path: '/period-summary', change: byFields, failure: '기간별 집계 조회 실패: database is locked' },
      { path: '/item-summary', change: byFields, failure: '항목별 집계 조회 실패: database is locked' },
    ]) {
      it(path, async () => {
        const page = await browser.page(path, { answers });
        await page.getByText('70,000원').filter({ visible: true }).first().waitFor();
        await change(page);
        await page.getByRole('alert').filter({ hasText: failure }).waitFor();
        await page.getByText('70,000원').first().waitFor({ state: 'detached' });
        if (heading) await page.getByText(heading, { exact: true }).filter({ visible: true }).first().waitFor();
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }
  });

  it('the church settings 저장 result is shown where the user is', async () => {
    const page = await browser.page('/church-settings');
    await page.getByLabel('교회명').fill(`${TAG}교회`);
    const save = page.getByRole('button', { name: '저장' });
    await save.scrollIntoViewIfNeeded();
    await save.click();
    const notice = page.getByRole('alert').filter({ hasText: '교회 정보가 저장됐습니다.' });
    await notice.waitFor();
    await waitInWindow(notice);
    await page.screenshot({ path: shot('church-saved') });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // The reset and the test data are answered in place of the native side: this bridge's books stay.
  const settingsActions = [
    { button: 'DB 초기화', answer: '초기화', text: 'DB를 기본 상태로 초기화했습니다.' },
    { button: '테스트 데이터 생성', answer: true, text: 'Dummy data created' },
  ];
  for (const action of settingsActions) {
    it(`the system settings' ${action.button} result is shown where the user is`, async () => {
      const page = await browser.page('/settings', {
        answers: {
          '/api/backup/reset-clean': () => ({ ok: true, value: { data: { after_counts: {}, backup_file: '/tmp/before.db' } } }),
          '/api/settings/generate-dummy-data': () => ({ ok: true, value: { data: { message: 'Dummy data created' } } }),
        },
      });
      page.on('dialog', (dialog) => void dialog.accept(typeof action.answer === 'string' ? action.answer : undefined));
      const button = page.getByRole('button', { name: action.button });
      await page.getByText('파일 크기:').waitFor();
      await button.scrollIntoViewIfNeeded();
      await button.click();
      const notice = page.getByRole('alert').filter({ hasText: action.text });
      await notice.waitFor();
      await waitInWindow(notice);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  it("the system settings' import result is shown where the user is", async () => {
    const page = await browser.page('/settings');
    acceptDialogs(page);
    await page.getByText('파일 크기:').waitFor();
    const button = page.getByRole('button', { name: 'V3.1 DB 파일 선택' });
    await button.scrollIntoViewIfNeeded();
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), button.click()]);
    await chooser.setFiles({ name: 'old.sqlite', mimeType: 'application/octet-stream', buffer: Buffer.from('not a database') });
    const notice = page.getByRole('alert').filter({ hasText: 'V3.1 DB 가져오기 실패: ' });
    await notice.waitFor();
    await waitInWindow(notice);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('a member saved before a failing photo upload is listed after 취소; the row icons are titled', async () => {
    const page = await browser.page('/members');
    await page.route('**/__invoke', async (route) => {
      const request = JSON.parse(route.request().postData()).args?.request;
      if (request?.method !== 'POST' || !/^\/api\/members\/\d+\/photo$/.test(request.path)) return route.fallback();
      return route.fulfill({ contentType: 'application/json', body: JSON.stringify(errorReply('No space left on device (os error 28)')) });
    });
    await page.getByRole('heading', { name: '교인 관리' }).waitFor();
    await page.getByRole('button', { name: '교인 등록' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('이름').fill(`${TAG}사진`);
    await page.setInputFiles('[data-testid=member-photo-input]', { name: 'face.png', mimeType: 'image/png', buffer: SEAL_PNG });
    await dialog.getByRole('button', { name: '등록' }).click();
    await dialog.getByText('처리 중 오류가 발생했습니다: No space left on device (os error 28)').waitFor();
    await dialog.getByRole('button', { name: '취소' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByLabel('검색').fill(`${TAG}사진`);
    const row = rowWith(page, `${TAG}사진`);
    await row.waitFor();
    assert.equal(await row.locator('button[title="수정"]').count(), 1);
    assert.equal(await row.locator('button[title="삭제"]').count(), 1);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('a fresh book', () => {
  let fresh;
  let browser;
  before(async () => {
    fresh = await startOwnBridge();
    browser = await launch(fresh.base);
    await browser.warm('/');
  });
  after(async () => {
    await browser.close();
    await fresh.stop();
  });

  it('creates the first income and the first expense 관 with the proposed codes', async () => {
    const page = await browser.page('/accounts');
    await page.getByRole('heading', { name: '📂 관항목 관리' }).waitFor();
    const dialog = page.getByRole('dialog');
    const codes = [];
    for (const [tab, name] of [['수입 관항목', `${TAG}수입관`], ['지출 관항목', `${TAG}지출관`]]) {
      await page.getByRole('tab', { name: tab }).click();
      await page.getByText(/^총 \d+개 항목/).waitFor();
      await page.getByRole('button', { name: '추가', exact: true }).click();
      const proposal = dialog.getByRole('alert');
      await proposal.waitFor();
      const code = (await proposal.innerText()).replace('자동 생성 코드: ', '').trim();
      codes.push(code);
      await dialog.getByLabel('항목명').fill(name);
      await dialog.getByRole('button', { name: '추가' }).click();
      await page.getByRole('alert').filter({ hasText: '관항목이 추가되었습니다' }).waitFor();
      await page.getByTestId('gwan-card').filter({ hasText: name }).waitFor();
    }
    assert.equal(new Set(codes).size, 2, codes.join());
    const all = await api(fresh.base, 'GET', '/api/accounts');
    assert.deepEqual(
      codes.map((code) => all.find((a) => a.account_code === code)?.account_name),
      [`${TAG}수입관`, `${TAG}지출관`],
    );
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('the database card shows the true size of the books and the backups folder as stored', async () => {
    // About 1.5 MB of notes, still waiting in the write-ahead log.
    const note = 'x'.repeat(50_000);
    for (let k = 0; k < 30; k += 1) await api(fresh.base, 'POST', '/api/members', { body: { name: `${TAG}용량${k}`, notes: `${k}${note}` } });
    const info = await api(fresh.base, 'GET', '/api/backup/info');
    const page = await browser.page('/settings');
    const size = page.getByText(/^파일 크기: /);
    await size.waitFor();
    const mb = Number((await size.innerText()).replace('파일 크기: ', '').replace(' MB', ''));
    assert.ok(mb >= 1.4 && mb < 2.5, `파일 크기: ${mb} MB`);
    const folder = page.getByRole('button', { name: /백업 폴더 열기/ });
    assert.equal(await folder.innerText(), `📂 백업 폴더 열기 (${info.backup_directory})`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
