import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { acceptDialogs, answerSave, api, launch, savedRows, startOwnBridge, xlsxFile } from '../support.mjs';

// The chart's codes are one space for every test file: this one runs on a bridge of its own.
let BASE;
let own;

const tag = `e2e${Date.now().toString(36)}`;
const expenseAccount = async (name) =>
  (await api(BASE, 'GET', '/api/accounts', { params: { account_type: 'expense' } })).find((a) => a.account_name === name);

describe('accounts screen', () => {
  let browser;
  before(async () => {
    own = await startOwnBridge();
    BASE = own.base;
    browser = await launch(BASE);
    await browser.warm('/accounts');
  });
  after(async () => {
    await browser.close();
    await own.stop();
  });

  it('adds a 관 and a 항 with proposed codes, edits and deletes them', async () => {
    const page = await browser.page('/accounts');
    const asked = acceptDialogs(page);
    await page.getByRole('heading', { name: '📂 관항목 관리' }).waitFor();
    await page.getByRole('tab', { name: '지출 관항목' }).click();
    await page.getByText(/^총 \d+개 항목 \| 관: \d+개, 항: \d+개, 목: \d+개$/).waitFor();

    await page.getByRole('button', { name: '추가', exact: true }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: '관항목 추가' }).waitFor();
    const proposal = dialog.getByRole('alert');
    await proposal.waitFor();
    const gwanCode = (await proposal.innerText()).replace('자동 생성 코드: ', '').trim();
    assert.match(gwanCode, /^\d{2}0000$/);
    assert.equal(await dialog.getByLabel('계정 코드').inputValue(), gwanCode);
    assert.ok(await dialog.getByLabel('계정 코드').isDisabled());
    await dialog.getByRole('button', { name: '추가' }).click();
    // The notice shows above the open dialog (which hides the page from the accessibility tree).
    await page.getByText('항목명을 입력하세요', { exact: true }).waitFor();
    await dialog.getByLabel('항목명').fill(`${tag}관`);
    await dialog.getByRole('button', { name: '추가' }).click();
    await page.getByRole('alert').filter({ hasText: '관항목이 추가되었습니다' }).waitFor();
    const gwan = await expenseAccount(`${tag}관`);
    assert.equal(gwan.account_code, gwanCode);
    assert.equal(gwan.level, 1);

    // 항 before a parent: the proposal disappears and the code stays the 관 code.
    await page.getByRole('button', { name: '추가', exact: true }).click();
    await dialog.getByRole('alert').waitFor();
    await dialog.getByRole('combobox', { name: '레벨' }).click();
    await page.getByRole('option', { name: '항' }).click();
    await dialog.getByRole('alert').waitFor({ state: 'detached' });
    await dialog.getByRole('combobox', { name: '부모 항목' }).click();
    await page.getByRole('option', { name: `${gwanCode} - ${tag}관` }).click();
    await dialog.getByText(`${gwanCode.slice(0, 2)}0100`).waitFor();
    await dialog.getByLabel('항목명').fill(`${tag}항`);
    await dialog.getByLabel('정렬 순서').fill('5');
    await dialog.getByRole('button', { name: '추가' }).click();
    await page.getByRole('alert').filter({ hasText: '관항목이 추가되었습니다' }).waitFor();
    const hang = await expenseAccount(`${tag}항`);
    assert.deepEqual([hang.account_code, hang.parent_id, hang.sort_order], [`${gwanCode.slice(0, 2)}0100`, gwan.id, 5]);

    const card = page.getByTestId('gwan-card').filter({ hasText: `${tag}관` });
    await card.getByText(`${tag}항`).waitFor();

    // A 관 with a 항 is refused with the route's own text.
    await card.getByRole('button', { name: '삭제' }).first().click();
    await page.getByRole('alert').filter({ hasText: '하위 항목이 1개 존재하여 삭제할 수 없습니다' }).waitFor();
    assert.equal(asked[0], `"${tag}관" 항목을 삭제하시겠습니까?`);

    await card.getByRole('button', { name: '수정' }).nth(1).click();
    await dialog.getByRole('heading', { name: '관항목 수정' }).waitFor();
    assert.equal(await dialog.getByLabel('항목명').inputValue(), `${tag}항`);
    await dialog.getByLabel('항목명').fill(`${tag}항2`);
    await dialog.getByLabel('설명').fill('메모');
    await dialog.getByRole('button', { name: '수정' }).click();
    await page.getByRole('alert').filter({ hasText: '관항목이 수정되었습니다' }).waitFor();
    assert.equal((await expenseAccount(`${tag}항2`)).description, '메모');

    await card.getByRole('button', { name: '삭제' }).nth(1).click();
    await page.getByRole('alert').filter({ hasText: '관항목이 삭제되었습니다' }).waitFor();
    await card.getByText(`${tag}항2`).waitFor({ state: 'detached' });
    assert.equal(await expenseAccount(`${tag}항2`), undefined);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('imports rows of the tab type and exports the chart by code', async () => {
    const gwan = await api(BASE, 'POST', '/api/accounts', { body: { account_type: 'expense', level: 1, account_name: `${tag}수입원` } });
    const page = await browser.page('/accounts');
    await page.getByRole('tab', { name: '지출 관항목' }).click();
    await page.getByRole('button', { name: '엑셀 불러오기' }).click();
    await page.setInputFiles(
      'input[accept=".xlsx,.xls"]',
      xlsxFile('관항목.xlsx', '관항목', [
        ['계정코드', '항목명', '레벨', '부모ID', '정렬순서'],
        [`${gwan.account_code.slice(0, 2)}9900`, `${tag}가져온항`, 2, gwan.id, 3],
        ['X1', `${tag}부모없음`, 2, null, null],
      ]),
    );
    await page.getByText('미리보기 (총 2개 행)').waitFor();
    await page.getByRole('dialog').getByRole('button', { name: '불러오기' }).click();
    await page.getByRole('alert').filter({ hasText: '업로드 완료: 성공 1개, 실패 1개' }).waitFor();
    const imported = await expenseAccount(`${tag}가져온항`);
    assert.deepEqual([imported.parent_id, imported.sort_order, imported.account_type], [gwan.id, 3, 'expense']);

    const saved = await answerSave(page);
    await page.getByRole('button', { name: '엑셀 내보내기' }).click();
    await page.getByRole('alert').filter({ hasText: '엑셀 파일을 저장했습니다.' }).waitFor();
    assert.match(saved[0].body.filename, /^지출_관항목_\d{4}-\d{2}-\d{2}\.xlsx$/);
    const rows = savedRows(saved[0].body);
    assert.deepEqual(rows.slice(0, 2).map((r) => r[0]), ['지출 관항목', '관/항/목 계층을 계정코드 순서로 정리한 목록']);
    assert.ok(rows.some((r) => JSON.stringify(r) === JSON.stringify(['구분', '레벨', '계정코드', '계정명', '상위 항목', '정렬'])));
    assert.ok(rows.some((r) => JSON.stringify(r) === JSON.stringify(['항', 2, `${gwan.account_code.slice(0, 2)}9900`, `${tag}가져온항`, `${tag}수입원`, 3])));
    await page.close();
  });
});
