import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { BASE, api, assertA4, countPrints, handPause, launch, leafAccount, readPdf } from '../support.mjs';

describe('donation receipt screen', () => {
  let browser;
  let dir;
  const tag = `${process.pid}${Date.now() % 100000}`;
  const name = `영수${tag}`;
  let memberId;

  before(async () => {
    browser = await launch();
    dir = mkdtempSync(join(tmpdir(), 'selvane-receipt-'));
    memberId = (await api(BASE, 'POST', '/api/members', { body: { name, address: `서울시 ${tag}` } })).id;
  });
  after(async () => {
    await browser.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it('prints the A4 form, saves nothing when the print is not confirmed, and keeps the number once confirmed', async () => {
    const page = await browser.page('/tax-receipt', { scripts: [countPrints] });
    await page.getByText('연말정산 기부금영수증').waitFor();
    await page.getByText('교인을 선택하면 기부금영수증이 표시됩니다.').waitFor();
    const yearBox = page.getByRole('combobox').nth(1);
    await page.waitForFunction((el) => /년$/.test(el.textContent), await yearBox.elementHandle());
    const year = Number((await yearBox.textContent()).replace('년', ''));

    const account = (await leafAccount(BASE, 'income', `목${tag}`)).id;
    for (const [day, amount] of [[`${year}-03-01`, 30000], [`${year}-11-20`, 20000], [`${year - 1}-12-31`, 5000]])
      await api(BASE, 'POST', '/api/donations', { body: { member_id: memberId, account_id: account, amount, donation_date: day } });
    const expected = await api(BASE, 'GET', '/api/tax-receipts/next-serial', { params: { year, member_id: memberId } });

    await page.getByRole('combobox').first().click();
    await page.getByRole('option', { name: new RegExp(name) }).click();
    await page.getByText('합계: 50,000원 / 2건').waitFor();
    const serial = page.getByLabel('일련번호');
    await page.waitForFunction(
      ([el, want]) => el.value === want,
      [await serial.elementHandle(), expected.next_number],
    );
    const form = page.locator('.tax-receipt-page');
    assert.equal(await form.locator('.receipt-serial').textContent(), `일련번호${expected.next_number}`);
    assert.equal(await form.locator('.total-amount').textContent(), '50,000');
    assert.ok((await form.textContent()).includes(`${year}.12.31.`));

    // First print: the paper did not come out.
    const dialogs = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      void (dialogs.length === 1 ? dialog.dismiss() : dialog.accept());
    });
    const print = page.getByRole('button', { name: '인쇄', exact: true });
    await print.click({ timeout: 10000 });
    await page.waitForFunction(() => window.printCalls === 1);
    assert.equal(await page.title(), `기부금영수증_${name}_${year}`);
    const pdf = readPdf(dir, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
    assert.equal(pdf.pages, 1);
    assertA4(pdf.size);
    for (const text of [name, '50,000', '종교단체', '금전'])
      assert.ok(pdf.text.includes(text), `PDF lacks ${text}`);
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    await page.waitForFunction(() => document.getElementById('print-root-live') === null);
    assert.deepEqual(dialogs, [
      '인쇄가 실제로 완료되었습니까?\n취소했거나 출력하지 않았다면 [취소]를 누르세요.\n[확인]을 누를 때만 일련번호가 저장됩니다.',
    ]);
    const unsaved = await api(BASE, 'GET', '/api/tax-receipts/next-serial', { params: { year, member_id: memberId } });
    assert.equal(unsaved.reused, false);

    // Second print: confirmed, so the number is stored and shown again. The hand that
    // answered the question presses 인쇄 again only after a pause.
    await handPause(page);
    await print.click();
    await page.waitForFunction(() => window.printCalls === 2);
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    const deadline = Date.now() + 10000;
    let saved;
    while (Date.now() < deadline) {
      saved = await api(BASE, 'GET', '/api/tax-receipts/next-serial', { params: { year, member_id: memberId } });
      if (saved.reused) break;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.equal(saved.reused, true);
    await page.waitForFunction(([el, want]) => el.value === want, [await serial.elementHandle(), saved.next_number]);
    assert.equal(dialogs.length, 2);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
