// Printed lists through Chromium's own print on A4: with long texts and many
// rows every row of the screen prints exactly once, the footers count the real
// pages, a print names the period of its rows, the budget print agrees with
// itself and the receipt shows the whole church address.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { api, assertFooters, countPrints, launch, leafAccount, printPdf, startOwnBridge, THIS_YEAR } from '../support.mjs';

// The screens open on the data period, which these books alone decide.
let BASE;
let own;

const YEAR = THIS_YEAR;
const two = (n) => String(n).padStart(2, '0');
const dayOf = (k) => `${YEAR}-${two(1 + (k % 3))}-${two(1 + (k % 28))}`;
const LONG = ' 주일 예배 후 선교와 구제를 위하여 드린 감사의 마음을 담은 헌금이며 다음 달에도 계속 드릴 예정임';
// A memo of several sentences: even in the widest column it takes lines enough that 18 rows overrun a page.
const MEMO = `${LONG}${LONG}${LONG}`;
const OFFERINGS = 40;
const EXPENSES = 37;
const INCOME_GROUPS = 20;
const EXPENSE_GROUPS = 17;
const giver = (k) => `헌금자${two(k)}`;
const payee = (k) => `거래처${two(k)}`;
const ADDRESS = '서울특별시 종로구 세종대로 175 은혜빌딩 3층';
const DONEE = '대한예수교장로회 은혜와평강이넘치는중앙교회';

/** How often each key occurs in the PDF's text. */
function occurrences(pdf, keys) {
  return Object.fromEntries(keys.map((key) => [key, pdf.text.split(key).length - 1]));
}

const once = (keys) => Object.fromEntries(keys.map((key) => [key, 1]));

describe('printed lists keep every row', () => {
  let browser;
  let dir;
  let entryNumbers;
  const incomeNames = Array.from({ length: INCOME_GROUPS }, (_, k) => `수입목${two(k)}`);
  const expenseNames = Array.from({ length: EXPENSE_GROUPS }, (_, k) => `지출목${two(k)}`);
  let incomeAccounts;
  let expenseAccounts;
  let memberId;

  before(async () => {
    own = await startOwnBridge();
    BASE = own.base;
    dir = mkdtempSync(join(tmpdir(), 'selvane-print-pages-'));
    // One 관 and 항 a type; the groups are the 목 beneath.
    const accounts = async (type, names) => {
      const first = await leafAccount(BASE, type, names[0]);
      const listed = await api(BASE, 'GET', '/api/accounts', { params: { account_type: type } });
      const parent = listed.find((a) => a.id === first.id).parent_id;
      const leaves = [first];
      for (const name of names.slice(1))
        leaves.push(await api(BASE, 'POST', '/api/accounts', { body: { account_type: type, level: 3, parent_id: parent, account_name: name } }));
      return leaves;
    };
    incomeAccounts = await accounts('income', incomeNames);
    expenseAccounts = await accounts('expense', expenseNames);
    memberId = (await api(BASE, 'POST', '/api/members', { body: { name: '영수교인' } })).id;
    for (let k = 0; k < OFFERINGS; k += 1) {
      await api(BASE, 'POST', '/api/donations', {
        body: {
          donation_date: dayOf(k),
          donor_name: giver(k),
          member_id: k === 0 ? memberId : undefined,
          account_id: incomeAccounts[k % INCOME_GROUPS].id,
          amount: 10000 + k,
          memo: `${giver(k)}${MEMO}`,
        },
      });
    }
    for (let k = 0; k < EXPENSES; k += 1) {
      await api(BASE, 'POST', '/api/expenses', {
        body: {
          expense_date: dayOf(k),
          vendor_name: `${payee(k)} 교회 비품과 사무용품을 납품하는 주식회사 은혜상사`,
          description: `${payee(k)} 본당 음향 설비 보수와 소모품 구입`,
          account_id: expenseAccounts[k % EXPENSE_GROUPS].id,
          amount: 5000 + k,
          memo: `지출 메모 ${two(k)}${MEMO}`,
        },
      });
    }
    for (const [k, a] of [...incomeAccounts, ...expenseAccounts].entries()) {
      await api(BASE, 'POST', '/api/budgets', {
        body: { account_id: a.id, budget_year: YEAR, planned_amount: 100000, notes: `비고 ${two(k)}${LONG}` },
      });
    }
    const journal = await api(BASE, 'GET', '/api/journal', { params: { start_date: `${YEAR}-01-01`, end_date: `${YEAR}-12-31` } });
    entryNumbers = journal.map((entry) => entry.entry_number);
    assert.equal(entryNumbers.length, OFFERINGS + EXPENSES);
    browser = await launch(BASE);
  });
  after(async () => {
    await browser?.close();
    await own?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  const open = async (path, heading) => {
    const page = await browser.page(path, { scripts: [countPrints] });
    await page.getByRole('heading', { name: heading }).first().waitFor();
    return page;
  };

  it('prints every journal entry once, over as many pages as the entries need', async () => {
    const page = await open('/journal', '분개장');
    await page.locator('.data-table tbody tr', { hasText: entryNumbers[0] }).waitFor();
    const pdf = await printPdf(page, dir);
    assert.deepEqual(occurrences(pdf, entryNumbers), once(entryNumbers));
    assertFooters(pdf);
    assert.ok(pdf.pages >= 4, `${pdf.pages} pages for ${entryNumbers.length} entries`);
    // 적요 has the room of an automatic text on one line.
    assert.ok(pdf.text.includes(`Donation income - ${giver(7)}`), 'an offering entry reads whole on one line');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('prints every offering and every expense once despite long memos', async () => {
    for (const [path, heading, keys] of [
      ['/donations', '헌금 관리', Array.from({ length: OFFERINGS }, (_, k) => giver(k))],
      ['/expenses', '지출 관리', Array.from({ length: EXPENSES }, (_, k) => payee(k))],
    ]) {
      const page = await open(path, heading);
      await page.locator('.data-table tbody tr').nth(keys.length - 1).waitFor();
      const pdf = await printPdf(page, dir);
      // The key leads both the party and the memo of an offering.
      const perRow = path === '/donations' ? 2 : 1;
      assert.deepEqual(occurrences(pdf, keys), Object.fromEntries(keys.map((key) => [key, perRow])), path);
      assertFooters(pdf);
      assert.ok(pdf.pages > Math.ceil(keys.length / 18), `${path}: ${pdf.pages} pages`);
      await page.close();
    }
  });

  it('prints the cash book rows once, under the period they were loaded for', async () => {
    const page = await open('/cashbook', '💰 현금출납부');
    await page.locator('.data-table tbody tr').nth(49).waitFor();
    const shown = await page.$$eval('.data-table tbody tr', (rows) => rows.map((row) => row.cells[1].innerText));
    const keys = shown.map((text) => /(헌금자|거래처)\d{2}/.exec(text)[0]);
    assert.equal(new Set(keys).size, 50);
    // The fields are edited, but not queried.
    await page.getByLabel('시작일').fill(`${YEAR}-06-01`);
    const pdf = await printPdf(page, dir);
    // The title and the subtitle name the loaded year.
    const period = new RegExp(`${YEAR}-01-01\\s*~\\s*${YEAR}-12-31`, 'g');
    assert.equal(pdf.texts[0].match(period)?.length, 2, pdf.texts[0]);
    assert.ok(!pdf.text.includes(`${YEAR}-06-01`));
    assert.equal(pdf.title, `현금출납부_${YEAR}-01-01_${YEAR}-12-31`);
    assert.deepEqual(occurrences(pdf, keys), once(keys));
    assertFooters(pdf);
    await page.close();
  });

  it('prints a quarter of 37 account groups with both subtotals and the closing balance', async () => {
    const page = await open('/settlement', '결산');
    await page.getByRole('button', { name: '분기', exact: true }).click();
    await page.getByRole('combobox', { name: '연도' }).click();
    await page.getByRole('option', { name: `${YEAR}년` }).click();
    await page.getByRole('combobox', { name: '분기' }).click();
    await page.getByRole('option', { name: '1분기' }).click();
    await page.getByText(`결산 기간: ${YEAR}-01-01 ~ ${YEAR}-03-31`).waitFor();
    await page.locator('.print-sheet tr', { hasText: expenseNames.at(-1) }).waitFor();
    const pdf = await printPdf(page, dir);
    const keys = [...incomeNames, ...expenseNames, '수입 소계', '지출 소계', '작성자 확인'];
    assert.deepEqual(occurrences(pdf, keys), once(keys));
    // 기말잔액 heads the summary and closes the table.
    assert.equal(occurrences(pdf, ['기말잔액'])['기말잔액'], 2);
    assert.ok(pdf.texts.at(-1).includes('기말잔액'), 'the closing balance is on the last page');
    assertFooters(pdf);
    await page.close();
  });

  it('prints every budget row once, and an unsaved plan with its own 차이, 집행률 and summary', async () => {
    const page = await open('/budget', '예산 관리');
    const names = [...incomeNames, ...expenseNames];
    await page.locator(`tr[data-account-id="${expenseAccounts.at(-1).id}"]`).waitFor();
    const pdf = await printPdf(page, dir);
    assert.deepEqual(occurrences(pdf, names), once(names));
    assertFooters(pdf);

    // 수입목03: plan 100,000 saved, 40,000 typed; its actual is what its offerings gave.
    // 수입목04: a ten-digit plan, whose figures must each stay whole on the row's line.
    const planField = (k) => page.locator(`tr[data-account-id="${incomeAccounts[k].id}"]`).getByLabel('예산');
    await planField(3).fill('40000');
    await planField(4).fill('9876543210');
    const edited = await printPdf(page, dir);
    const won = (n) => `${n.toLocaleString('ko-KR')}원`;
    const rate = (actual, plan) => `${(Math.round((actual / plan) * 1000) / 10).toFixed(1)}%`;
    for (const [k, plan] of [[3, 40000], [4, 9876543210]]) {
      const actual = [k, k + 20].reduce((sum, j) => sum + 10000 + j, 0);
      const line = edited.text.split('\n').find((text) => text.includes(incomeNames[k]));
      assert.deepEqual(line.match(/[\d,.]+(원|%)/g), [won(plan), won(actual), won(plan - actual), rate(actual, plan)], line);
    }
    const incomeBudget = 100000 * (INCOME_GROUPS - 2) + 40000 + 9876543210;
    assert.ok(edited.texts[0].includes(`수입 예산: ${won(incomeBudget)}`), edited.texts[0]);
    await page.close();
  });

  it('prints the whole church name and address on the donation receipt', async () => {
    const church = await api(BASE, 'GET', '/api/settings/church');
    await api(BASE, 'PUT', '/api/settings/church', { body: { ...church, name: DONEE, address: ADDRESS } });
    const page = await browser.page('/tax-receipt', { scripts: [countPrints] });
    await page.getByText('연말정산 기부금영수증').waitFor();
    await page.getByRole('combobox').first().click();
    await page.getByRole('option', { name: /영수교인/ }).click();
    await page.getByText(/합계: 10,000원/).waitFor();
    page.on('dialog', (dialog) => void dialog.dismiss());
    const pdf = await printPdf(page, dir);
    assert.equal(pdf.pages, 1);
    const text = pdf.text.replace(/\s+/g, ' ');
    // The second line of the address may sit beside the next cell's label in the text.
    assert.match(text, /소재지 서울특별시 종로구 세종대로 175 은혜빌딩 .*3층/);
    // The name with its denomination wraps between its words, each of them whole.
    assert.match(text, /단\s*체\s*명 대한예수교장로회 .*은혜와평강이넘치는중앙교회/);
    assert.ok(!text.includes('…'), 'nothing is cut with an ellipsis');
    await page.close();
  });
});
