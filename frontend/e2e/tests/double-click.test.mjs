// One click, one record: every button that writes is double-clicked while its
// write is held on its way to the native side for half a second (a slow PC, a
// large book), and the screen sends that write once and stores one record.
// Backup, restore and reset replace the whole database, so this file runs its
// own bridge on its own data root.
import assert from 'node:assert/strict';
import { readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { api, choose, countPrints, eventually, launch, leafAccount, startOwnBridge, storedPeriod, THIS_YEAR, xlsxFile } from '../support.mjs';

const HOLD_MS = 500;
const YEAR = THIS_YEAR;
const START = `${YEAR}-01-01`;
const END = `${YEAR}-12-31`;
const PERIOD = { start: START, end: END };
const TAG = `D${Date.now().toString(36)}`;

/**
 * Holds every `api_request` of the tab that `isWrite` picks for HOLD_MS before it goes on;
 * reads and the other commands pass at once. Returns the held requests and how many of them
 * the native side has answered.
 */
async function holdWrites(page, isWrite) {
  const held = { sent: [], done: 0 };
  await page.route('**/__invoke', async (route) => {
    const call = JSON.parse(route.request().postData());
    const request = call.cmd === 'api_request' ? call.args?.request : null;
    if (!request || !isWrite(request)) return route.fallback();
    held.sent.push(request);
    await new Promise((resolve) => setTimeout(resolve, HOLD_MS));
    const response = await route.fetch();
    await route.fulfill({ response });
    held.done += 1;
  });
  return held;
}

/** Answers every confirmation box, and the reset's prompt with its word; returns the questions asked. */
function answerDialogs(page) {
  const asked = [];
  page.on('dialog', (dialog) => {
    asked.push(dialog.message());
    void dialog.accept(dialog.type() === 'prompt' ? '초기화' : undefined);
  });
  return asked;
}

const writes = (method, path) => (request) =>
  request.method === method && (typeof path === 'string' ? request.path === path : path.test(request.path));

async function chooseLineAccount(page, line, name) {
  await page.getByRole('combobox', { name: /계정 선택/ }).nth(line).click();
  await page.getByRole('option', { name: new RegExp(`${name}$`) }).click();
}

describe('a double-click on a writing button while its write is slow', () => {
  let own;
  let base;
  let browser;
  let income;
  let expense;
  let member;

  before(async () => {
    own = await startOwnBridge();
    base = own.base;
    income = await leafAccount(base, 'income', `${TAG}수입`);
    expense = await leafAccount(base, 'expense', `${TAG}지출`);
    member = await api(base, 'POST', '/api/members', { body: { name: `${TAG}영수` } });
    await api(base, 'POST', '/api/donations', {
      body: { member_id: member.id, account_id: income.id, amount: 30000, donation_date: `${YEAR}-02-01` },
    });
    browser = await launch(base, { viewport: { width: 1180, height: 900 } });
  });
  after(async () => {
    await browser?.close();
    await own?.stop();
  });

  const rowsOf = async (path, params = {}) => {
    const data = await api(base, 'GET', path, { params });
    return Array.isArray(data) ? data : (data?.items ?? []);
  };
  const backupFiles = async () => readdirSync((await api(base, 'GET', '/api/backup/info')).backup_directory).length;

  // Each case: the screen, what it writes, how the button is made ready (answering the
  // locator to double-click, or doing the double action itself), the screen's answer,
  // and what the books hold afterwards. The system settings come last: the reset empties the books.
  const CASES = [
    {
      name: 'offering 등록',
      path: '/donations',
      scripts: [storedPeriod('donation', PERIOD)],
      write: writes('POST', '/api/donations/'),
      async ready(page) {
        await page.getByRole('button', { name: '헌금 등록' }).click();
        const dialog = page.getByRole('dialog');
        await dialog.getByLabel('날짜').fill(`${YEAR}-03-05`);
        await dialog.getByLabel('헌금자 이름').fill(`${TAG}헌금자`);
        await choose(page, '헌금 항목', `${TAG}수입`);
        await dialog.getByLabel('금액').fill('12000');
        await dialog.getByLabel('메모').fill(`${TAG} 헌금`);
        return dialog.getByRole('button', { name: '등록', exact: true });
      },
      answered: (page) => page.getByRole('dialog').waitFor({ state: 'hidden' }),
      stored: async () => (await rowsOf('/api/donations', { start_date: START, end_date: END })).filter((r) => r.memo === `${TAG} 헌금`).length,
    },
    {
      name: 'expense 등록',
      path: '/expenses',
      scripts: [storedPeriod('expense', PERIOD)],
      write: writes('POST', '/api/expenses/'),
      async ready(page) {
        await page.getByRole('button', { name: '지출 등록' }).click();
        const dialog = page.getByRole('dialog');
        await dialog.getByLabel('날짜').fill(`${YEAR}-03-06`);
        await choose(page, '지출 항목', `${TAG}지출`);
        await dialog.getByLabel('금액').fill('8000');
        await dialog.getByLabel('메모').fill(`${TAG} 지출`);
        return dialog.getByRole('button', { name: '등록', exact: true });
      },
      answered: (page) => page.getByRole('dialog').waitFor({ state: 'hidden' }),
      stored: async () => (await rowsOf('/api/expenses', { start_date: START, end_date: END })).filter((r) => r.memo === `${TAG} 지출`).length,
    },
    {
      name: 'manual journal entry 등록',
      path: '/journal',
      scripts: [storedPeriod('journal', PERIOD)],
      write: writes('POST', '/api/journal/'),
      async ready(page) {
        await page.getByRole('button', { name: '분개 등록' }).click();
        const dialog = page.getByRole('dialog');
        await dialog.getByText('분개 항목').waitFor();
        await dialog.getByLabel('날짜').fill(`${YEAR}-03-07`);
        await dialog.getByRole('textbox', { name: /^적요/ }).fill(`${TAG} 대체`);
        await chooseLineAccount(page, 0, `${TAG}지출`);
        await dialog.locator('input[aria-label="차변"]').nth(0).fill('5000');
        await chooseLineAccount(page, 1, `${TAG}수입`);
        await dialog.locator('input[aria-label="대변"]').nth(1).fill('5000');
        return dialog.getByRole('button', { name: '등록', exact: true });
      },
      answered: (page) => page.getByText('분개가 등록되었습니다.').waitFor(),
      stored: async () => (await rowsOf('/api/journal', { start_date: START, end_date: END })).filter((r) => r.description === `${TAG} 대체`).length,
    },
    {
      name: 'journal review switch',
      path: '/journal',
      scripts: [storedPeriod('journal', PERIOD)],
      write: writes('PUT', /^\/api\/journal\/\d+\/review$/),
      async ready(page) {
        await api(base, 'POST', '/api/journal', {
          body: {
            entry_date: `${YEAR}-03-08`,
            description: `${TAG} 검토`,
            entries: [
              { account_id: expense.id, debit_amount: 700 },
              { account_id: income.id, credit_amount: 700 },
            ],
          },
        });
        await page.reload();
        return page.getByRole('row').filter({ hasText: `${TAG} 검토` }).getByRole('button', { name: '검토완료' });
      },
      answered: (page) => page.getByText('검토완료로 변경했습니다.').waitFor(),
      stored: async () => {
        const [entry] = (await rowsOf('/api/journal', { start_date: START, end_date: END })).filter((r) => r.description === `${TAG} 검토`);
        return Number(entry.is_approved);
      },
    },
    {
      name: 'account 추가',
      path: '/accounts',
      write: writes('POST', '/api/accounts/'),
      async ready(page) {
        await page.getByRole('button', { name: '추가', exact: true }).click();
        const dialog = page.getByRole('dialog');
        await dialog.getByText('자동 생성 코드:').waitFor();
        await dialog.getByLabel('항목명').fill(`${TAG}관`);
        return dialog.getByRole('button', { name: '추가', exact: true });
      },
      answered: (page) => page.getByRole('alert').filter({ hasText: '관항목이 추가되었습니다' }).waitFor(),
      stored: async () => (await rowsOf('/api/accounts', { account_type: 'income' })).filter((r) => r.account_name === `${TAG}관`).length,
    },
    {
      name: 'member 등록',
      path: '/members',
      write: writes('POST', '/api/members/'),
      async ready(page) {
        await page.getByRole('button', { name: '교인 등록' }).click();
        const dialog = page.getByRole('dialog');
        await dialog.getByLabel('이름').fill(`${TAG}교인`);
        return dialog.getByRole('button', { name: '등록', exact: true });
      },
      answered: (page) => page.getByRole('dialog').waitFor({ state: 'hidden' }),
      stored: async () => (await rowsOf('/api/members')).filter((r) => r.name === `${TAG}교인`).length,
    },
    {
      name: 'Excel import 불러오기',
      path: '/donations',
      scripts: [storedPeriod('donation', PERIOD)],
      write: writes('POST', '/api/donations/'),
      async ready(page) {
        await page.getByRole('button', { name: '엑셀 불러오기' }).click();
        const rows = [
          ['날짜', '성명', '항목', '금액'],
          [`${YEAR}-04-01`, `${TAG}엑셀`, `${TAG}수입`, 4000],
        ];
        await page.setInputFiles('input[type=file]', xlsxFile('헌금.xlsx', '헌금', rows));
        await page.getByText('미리보기 (총 1개 행)').waitFor();
        return page.getByRole('button', { name: '불러오기', exact: true });
      },
      answered: (page) => page.getByRole('alert').filter({ hasText: '업로드 완료' }).waitFor(),
      stored: async () => (await rowsOf('/api/donations', { start_date: START, end_date: END })).filter((r) => r.donor_name === `${TAG}엑셀`).length,
    },
    {
      name: 'church profile 저장',
      path: '/church-settings',
      write: writes('PUT', '/api/settings/church'),
      async ready(page) {
        const name = page.getByLabel('교회명');
        await name.and(page.locator(':enabled')).waitFor();
        await name.fill(`${TAG}교회`);
        return page.getByRole('button', { name: '저장' });
      },
      answered: (page) => page.getByRole('alert').filter({ hasText: '교회 정보가 저장됐습니다.' }).waitFor(),
      stored: async () => Number((await api(base, 'GET', '/api/settings/church')).name === `${TAG}교회`),
    },
    {
      name: 'budget row 저장',
      path: '/budget',
      write: writes('POST', '/api/budgets/'),
      async ready(page) {
        await page.getByRole('heading', { name: '예산 관리' }).waitFor();
        await page.getByLabel('회계연도').fill(String(YEAR));
        await page.getByRole('button', { name: '조회' }).click();
        await page.locator(`tr[data-account-id="${expense.id}"]`).getByLabel('예산').fill('70000');
        return page.locator(`tr[data-actions-for="${expense.id}"]`).getByRole('button', { name: '저장' });
      },
      answered: (page) => page.getByRole('alert').filter({ hasText: '예산을 저장했습니다.' }).waitFor(),
      stored: async () => {
        const overview = await api(base, 'GET', '/api/budgets', { params: { year: YEAR } });
        return overview.rows.filter((r) => r.account_id === expense.id && r.planned_amount === 70000).length;
      },
    },
    {
      name: 'receipt saved after its print',
      path: '/tax-receipt',
      scripts: [countPrints],
      write: writes('POST', '/api/tax-receipts'),
      async ready(page) {
        await page.getByRole('combobox').first().click();
        await page.getByRole('option', { name: new RegExp(`${TAG}영수`) }).click();
        await page.getByRole('combobox').nth(1).filter({ hasText: `${YEAR}년` }).waitFor();
        await page.getByText('합계: 30,000원 / 1건').waitFor();
        const print = page.getByRole('button', { name: '인쇄', exact: true });
        await print.and(page.locator(':enabled')).waitFor();
        return async () => {
          await print.dblclick();
          // Each click starts a print job; the one after-print event ends them both.
          await page.waitForFunction(() => window.printCalls >= 1);
          await page.waitForTimeout(HOLD_MS);
          await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
        };
      },
      questions: 1,
      stored: async () => Number((await api(base, 'GET', '/api/tax-receipts/next-serial', { params: { year: YEAR, member_id: member.id } })).reused),
    },
    {
      name: 'backup',
      path: '/settings',
      write: writes('POST', '/api/backup/save'),
      async ready(page, state) {
        state.before = await backupFiles();
        return page.getByRole('button', { name: '데이터 백업' });
      },
      answered: (page) => page.getByText(/^백업 완료: /).waitFor(),
      stored: async (state) => (await backupFiles()) - state.before,
    },
    {
      name: 'restore',
      path: '/settings',
      write: writes('POST', '/api/backup/restore'),
      async ready(page) {
        const { saved_path: saved } = await api(base, 'POST', '/api/backup/save');
        await page.route('**/__invoke', async (route) => {
          const call = JSON.parse(route.request().postData());
          if (call.cmd !== 'pick_restore_file') return route.fallback();
          return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: true, value: saved }) });
        });
        return page.getByRole('button', { name: '복원 파일 선택' });
      },
      questions: 1,
      answered: (page) => page.getByText('데이터베이스를 복원했습니다. 화면을 새로고침해 확인하십시오.').waitFor(),
      stored: async () => (await rowsOf('/api/members')).filter((r) => r.name === `${TAG}영수`).length,
    },
    {
      name: 'version 3.1 import',
      path: '/settings',
      write: writes('POST', '/api/backup/import-v31'),
      async ready(page) {
        const junk = join(own.root, 'old.sqlite');
        writeFileSync(junk, 'not a database');
        // The file chooser hands over its file twice before the first import is answered.
        const input = page.getByTestId('v31-file');
        return async () => {
          await input.setInputFiles(junk);
          await input.dispatchEvent('change');
        };
      },
      questions: 1,
      answered: (page) => page.getByText('V3.1 DB 가져오기 실패: file is not a database').waitFor(),
      stored: async () => (await rowsOf('/api/members')).filter((r) => r.name === `${TAG}영수`).length,
    },
    {
      name: 'test data',
      path: '/settings',
      write: writes('POST', '/api/settings/generate-dummy-data'),
      ready: (page) => page.getByRole('button', { name: '테스트 데이터 생성' }),
      questions: 1,
      answered: (page) => page.getByText(/^Dummy data created/).waitFor(),
      stored: async () => (await rowsOf('/api/members')).filter((r) => r.member_code === 'T25M0001').length,
    },
    {
      name: 'reset',
      path: '/settings',
      write: writes('POST', '/api/backup/reset-clean'),
      ready: (page) => page.getByRole('button', { name: 'DB 초기화' }),
      questions: 1,
      answered: (page) => page.getByText(/^DB를 기본 상태로 초기화했습니다\./).waitFor(),
      stored: async () => Number((await rowsOf('/api/members')).length === 0),
    },
  ];

  for (const entry of CASES) {
    it(`sends one request and stores one record: ${entry.name}`, async () => {
      const page = await browser.page(entry.path, { scripts: entry.scripts ?? [] });
      const asked = answerDialogs(page);
      const held = await holdWrites(page, entry.write);
      const state = {};
      const target = await entry.ready(page, state);
      if (typeof target === 'function') await target();
      else await target.dblclick();
      await entry.answered?.(page);
      assert.ok(await eventually(() => held.sent.length > 0 && held.done === held.sent.length), `${entry.name}: no write was answered`);
      assert.equal(held.sent.length, 1, `${entry.name}: ${held.sent.length} requests`);
      assert.equal(await entry.stored(state), 1, `${entry.name}: stored records`);
      if (entry.questions !== undefined) assert.equal(asked.length, entry.questions, `${entry.name}: asked ${JSON.stringify(asked)}`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});
