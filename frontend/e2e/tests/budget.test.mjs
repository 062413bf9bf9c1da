import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api, launch, leafAccount, startOwnBridge, THIS_YEAR } from '../support.mjs';

// Year lists follow the data period, which other test files move: these run on a bridge of their own.
let BASE;
let own;

const YEAR = THIS_YEAR;
const NAME = `예산비품${Date.now() % 1000000}`;

describe('budget screen', () => {
  let browser;
  let accountId;
  before(async () => {
    own = await startOwnBridge();
    BASE = own.base;
    accountId = (await leafAccount(BASE, 'expense', NAME)).id;
    browser = await launch(BASE);
  });
  after(async () => {
    await browser.close();
    await own.stop();
  });

  async function open() {
    const page = await browser.page('/budget');
    await page.getByRole('heading', { name: '예산 관리' }).waitFor();
    await page.getByLabel('회계연도').fill('1899');
    await page.getByRole('button', { name: '조회' }).click();
    assert.equal(await page.getByRole('alert').innerText(), '올바른 회계연도를 입력하십시오.');
    await page.getByLabel('회계연도').fill(String(YEAR));
    await page.getByRole('button', { name: '조회' }).click();
    // The row's figures and fields, and its 저장 and 삭제 beside the table.
    const row = page.locator(`tr[data-account-id="${accountId}"], tr[data-actions-for="${accountId}"]`);
    await row.first().waitFor();
    return { page, row };
  }

  const plan = async () => {
    const overview = await api(BASE, 'GET', '/api/budgets', { params: { year: YEAR } });
    return overview.rows.find((r) => r.account_id === accountId);
  };

  it('saves one plan, refuses a negative one, saves all with negatives raised to 0, and deletes', async () => {
    const { page, row } = await open();
    const field = row.getByLabel('예산');
    assert.equal(await field.inputValue(), '0');
    assert.equal(await row.getByRole('button', { name: '삭제' }).isDisabled(), true);

    await field.fill('1200000');
    await row.getByLabel('비고').fill('복사기');
    const changed = page.locator('.MuiCard-root', { hasText: '변경 항목' }).locator('h5');
    assert.equal(await changed.innerText(), '1개');
    await row.getByRole('button', { name: '저장' }).click();
    await page.getByRole('alert').filter({ hasText: '예산을 저장했습니다.' }).waitFor();
    await row.getByRole('button', { name: '삭제' }).and(page.locator(':enabled')).waitFor();
    assert.equal(await row.getByLabel('예산').inputValue(), '1200000');
    assert.deepEqual([(await plan()).planned_amount, (await plan()).notes], [1200000, '복사기']);

    // A writing button takes the next click once the hand has paused after the last one.
    await page.waitForTimeout(600);
    await row.getByLabel('예산').fill('-5');
    await row.getByRole('button', { name: '저장' }).click();
    assert.equal(await page.getByRole('alert').innerText(), '예산 금액은 0원 이상이어야 합니다.');
    assert.equal((await plan()).planned_amount, 1200000);

    await page.waitForTimeout(600);
    await page.getByRole('button', { name: '전체 저장' }).click();
    await page.getByRole('alert').filter({ hasText: '1개 예산을 저장했습니다.' }).waitFor();
    assert.equal((await plan()).planned_amount, 0);
    // The reload after saving rebuilds the edits, so nothing is left to save.
    await page.getByRole('button', { name: '전체 저장' }).and(page.locator(':disabled')).waitFor();
    assert.equal(await row.getByLabel('예산').inputValue(), '0');

    await page.waitForTimeout(600);
    await row.getByRole('button', { name: '삭제' }).click();
    await page.getByRole('alert').filter({ hasText: '예산을 삭제했습니다.' }).waitFor();
    await row.getByRole('button', { name: '삭제' }).and(page.locator(':disabled')).waitFor();
    assert.equal((await plan()).budget_id, null);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('filters to income rows and prints what is shown', async () => {
    const { page } = await open();
    await page.getByRole('combobox', { name: '구분' }).click();
    await page.getByRole('option', { name: '수입' }).click();
    await page.locator(`tr[data-account-id="${accountId}"]`).waitFor({ state: 'detached' });
    const printed = page.locator('[aria-hidden="true"] .a4-print-doc');
    assert.equal(await printed.locator('.a4-title').first().textContent(), `${YEAR}년 예산관리`);
    assert.match(await printed.locator('.a4-subtitle').first().textContent(), /^구분: 수입 \/ 총 \d+개 항목$/);
    assert.equal(await printed.locator('tr', { hasText: NAME }).count(), 0);
    await page.close();
  });
});
