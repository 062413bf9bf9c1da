import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api, handPause, launch, leafAccount, startOwnBridge, THIS_YEAR } from '../support.mjs';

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

  it('saves one plan, refuses a negative one, saves an empty field as 0 by 전체 저장, and deletes', async () => {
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

    await row.getByLabel('예산').fill('-5');
    await row.getByRole('button', { name: '저장' }).click();
    assert.equal(await page.getByRole('alert').innerText(), '예산 금액은 0원 이상이어야 합니다.');
    assert.equal((await plan()).planned_amount, 1200000);

    await row.getByLabel('예산').fill('');
    await handPause(page);
    await page.getByRole('button', { name: '전체 저장' }).click();
    await page.getByRole('alert').filter({ hasText: '1개 예산을 저장했습니다.' }).waitFor();
    assert.equal((await plan()).planned_amount, 0);
    // The reload after saving rebuilds the edits, so nothing is left to save.
    await page.getByRole('button', { name: '전체 저장' }).and(page.locator(':disabled')).waitFor();
    assert.equal(await row.getByLabel('예산').inputValue(), '0');

    await handPause(page);
    await row.getByRole('button', { name: '삭제' }).click();
    await page.getByRole('alert').filter({ hasText: '예산을 삭제했습니다.' }).waitFor();
    await row.getByRole('button', { name: '삭제' }).and(page.locator(':disabled')).waitFor();
    assert.equal((await plan()).budget_id, null);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('saving one row keeps the plans typed in the others, marked unsaved, until saved or the year changes', async () => {
    const plans = [];
    for (const k of [5, 6]) {
      const id = (await leafAccount(BASE, 'expense', `${NAME}행${k}`)).id;
      await api(BASE, 'POST', '/api/budgets', { body: { account_id: id, budget_year: YEAR, planned_amount: 1_000_000, notes: '' } });
      plans.push(id);
    }
    const stored = async () => {
      const overview = await api(BASE, 'GET', '/api/budgets', { params: { year: YEAR } });
      return plans.map((id) => overview.rows.find((r) => r.account_id === id).planned_amount);
    };
    const { page } = await open();
    const [five, six] = plans.map((id) => page.locator(`tr[data-account-id="${id}"]`));
    await five.getByLabel('예산').fill('5500000');
    await six.getByLabel('예산').fill('6600000');
    assert.equal(await page.locator('tr[data-unsaved]').count(), 2);

    await five.getByRole('button', { name: '저장' }).click();
    // The reload has drawn once row 5 shows its stored plan as saved.
    await page.locator(`tr[data-account-id="${plans[0]}"]:not([data-unsaved])`).waitFor();
    assert.equal(await five.getByLabel('예산').inputValue(), '5500000');
    assert.equal(await six.getByLabel('예산').inputValue(), '6600000');
    assert.equal(await six.getByText('저장 안 됨').isVisible(), true);
    assert.deepEqual(await stored(), [5_500_000, 1_000_000]);

    await six.getByRole('button', { name: '저장' }).click();
    await page.locator(`tr[data-account-id="${plans[1]}"]:not([data-unsaved])`).waitFor();
    assert.equal(await page.getByRole('alert').innerText(), '예산을 저장했습니다.');
    assert.deepEqual(await stored(), [5_500_000, 6_600_000]);

    // Another year starts from its own figures; coming back shows what is stored.
    await five.getByLabel('예산').fill('7700000');
    for (const [year, plan] of [[YEAR + 1, '0'], [YEAR, '5500000']]) {
      await page.getByLabel('회계연도').fill(String(year));
      await page.getByRole('button', { name: '조회' }).click();
      await page.locator(`tr[data-account-id="${plans[0]}"]:not([data-unsaved]) input[aria-label="예산"][value="${plan}"]`).waitFor();
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('전체 저장 refuses a plan below 0 as the row\'s 저장 does, and saves nothing of that press; 0 and empty fields save 0', async () => {
    const ids = [];
    for (const k of [1, 2]) {
      const id = (await leafAccount(BASE, 'expense', `${NAME}전체${k}`)).id;
      await api(BASE, 'POST', '/api/budgets', { body: { account_id: id, budget_year: YEAR, planned_amount: 3_000_000, notes: '' } });
      ids.push(id);
    }
    const stored = async () => {
      const overview = await api(BASE, 'GET', '/api/budgets', { params: { year: YEAR } });
      return ids.map((id) => overview.rows.find((r) => r.account_id === id).planned_amount);
    };
    const { page } = await open();
    const [first, second] = ids.map((id) => page.locator(`tr[data-account-id="${id}"]`).getByLabel('예산'));
    const saveAll = page.getByRole('button', { name: '전체 저장' });
    // What is typed, what the press says, what is stored after it and what the fields show.
    for (const [typed, told, plans, shown] of [
      [['-5000', '700000'], '예산 금액은 0원 이상이어야 합니다.', [3_000_000, 3_000_000], ['-5000', '700000']],
      [['0', ''], '2개 예산을 저장했습니다.', [0, 0], ['0', '0']],
    ]) {
      await first.fill(typed[0]);
      await second.fill(typed[1]);
      await handPause(page);
      await saveAll.click();
      await page.getByRole('alert').filter({ hasText: told }).waitFor();
      // The press has ended, its reload too, once the rows' buttons are back.
      await page.getByRole('button', { name: '저장', exact: true }).first().and(page.locator(':enabled')).waitFor();
      await page.locator(`tr[data-account-id="${ids[1]}"] input[aria-label="예산"][value="${shown[1]}"]`).waitFor();
      assert.deepEqual(await stored(), plans, typed.join(' / '));
      assert.deepEqual([await first.inputValue(), await second.inputValue()], shown, typed.join(' / '));
    }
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

// More rows than the window holds, as a mid-size church keeps: each row's 저장
// and 삭제 stand level with it down to the last row, and a hand that presses
// the one beside a row acts on that row.
/**
 * Page script: `window.beside(k, text)`, where a hand finds the button of row k's line:
 * the row scrolled into view, the buttons' column, and as far above or below the
 * row's middle as the first row's button of that name stands from its own; with the
 * button found there and how far the top of its cell stands from the row's top.
 */
const besideRow = {
  script: () => {
    window.beside = (k, name) => {
      const row = document.querySelectorAll('tr[data-account-id]')[k];
      row.scrollIntoView({ block: 'center' });
      const first = [...document.querySelectorAll('button')].find((button) => button.innerText === name);
      const column = first.getBoundingClientRect();
      const firstLine = first.closest('tr').getBoundingClientRect();
      const lift = column.top + column.height / 2 - (firstLine.top + firstLine.height / 2);
      const line = row.getBoundingClientRect();
      const x = column.left + column.width / 2;
      const y = line.top + line.height / 2 + lift;
      const button = document.elementFromPoint(x, y)?.closest('button');
      const holder = button?.closest('td')?.getBoundingClientRect();
      return { id: Number(row.dataset.accountId), x, y, text: button?.innerText ?? null, offset: holder ? Math.abs(holder.top - line.top) : null };
    };
  },
};

describe('fifty budget rows', () => {
  const ROWS = 50;
  let bridge;
  const plans = async () => {
    const overview = await api(bridge.base, 'GET', '/api/budgets', { params: { year: YEAR } });
    return Object.fromEntries(overview.rows.map((r) => [r.account_id, r.budget_id === null ? null : r.planned_amount]));
  };
  // Fifty expense accounts, each with a plan and a note; one name runs long.
  before(async () => {
    bridge = await startOwnBridge();
    const gwan = await api(bridge.base, 'POST', '/api/accounts', { body: { account_type: 'expense', level: 1, account_code: '510000', account_name: '운영비' } });
    const hang = await api(bridge.base, 'POST', '/api/accounts', { body: { account_type: 'expense', level: 2, parent_id: gwan.id, account_name: '관리비' } });
    for (let k = 1; k <= ROWS; k += 1) {
      const leaf = await api(bridge.base, 'POST', '/api/accounts', {
        body: { account_type: 'expense', level: 3, parent_id: hang.id, account_name: k === 7 ? '본당리모델링및음향설비교체공사비용' : `관리항목${k}` },
      });
      await api(bridge.base, 'POST', '/api/budgets', { body: { account_id: leaf.id, budget_year: YEAR, planned_amount: k * 1_000_000, notes: `비고 ${k}` } });
    }
  });
  after(async () => {
    await bridge.stop();
  });

  for (const [size, viewport, saved, deleted] of [
    ['1180 x 760', { width: 1180, height: 760 }, 46, ROWS - 1],
    ['960 x 620', { width: 960, height: 620 }, 47, ROWS - 2],
  ]) {
    it(`at ${size}: every row's buttons level with it; 저장 and 삭제 pressed beside a row act on that row`, async () => {
      const browser = await launch(bridge.base, { viewport });
      try {
        const page = await browser.page('/budget', { scripts: [besideRow] });
        await page.waitForFunction((n) => document.querySelectorAll('tr[data-account-id] input[aria-label="예산"]').length === n, ROWS);
        const beside = (k, text) => page.evaluate(([row, name]) => window.beside(row, name), [k, text]);
        const drifted = await page.evaluate((n) => {
          const off = [];
          for (let k = 0; k < n; k += 1) {
            for (const text of ['저장', '삭제']) {
              const found = window.beside(k, text);
              if (found.text !== text || found.offset > 1) off.push({ row: k + 1, ...found });
            }
          }
          return off;
        }, ROWS);
        assert.deepEqual(drifted, [], 'buttons off their rows');

        const stored = await plans();
        const edited = await beside(saved, '저장');
        await page.locator('tr[data-account-id]').nth(saved).getByLabel('예산').fill('7777000');
        await page.mouse.click(edited.x, edited.y);
        await page.getByRole('alert').filter({ hasText: '예산을 저장했습니다.' }).waitFor();
        assert.deepEqual(await plans(), { ...stored, [edited.id]: 7_777_000 });

        // The reload after the save has ended when the field shows the stored plan again.
        await page.locator('tr[data-account-id]').nth(saved).getByLabel('예산').and(page.locator('[value="7777000"]')).waitFor();
        await page.getByRole('button', { name: '삭제' }).first().and(page.locator(':enabled')).waitFor();
        const removed = await beside(deleted, '삭제');
        await page.mouse.click(removed.x, removed.y);
        await page.getByRole('alert').filter({ hasText: '예산을 삭제했습니다.' }).waitFor();
        assert.deepEqual(await plans(), { ...stored, [edited.id]: 7_777_000, [removed.id]: null });
        assert.deepEqual(page.errors, []);
        // The next size finds every row with a plan again.
        await api(bridge.base, 'POST', '/api/budgets', { body: { account_id: removed.id, budget_year: YEAR, planned_amount: stored[removed.id], notes: '' } });
      } finally {
        await browser.close();
      }
    });
  }
});
