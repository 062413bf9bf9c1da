import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { answerSave, fixturePath, launch, okReply, readWorkbook, TODAY, xlsxFile } from '../support.mjs';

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
    await answerSave(page, { ok: false, error: 'Permission denied (os error 13)' });
    const download = page.waitForEvent('download');
    await page.getByRole('button', { name: '엑셀 내보내기' }).click();
    const file = await download;
    assert.equal(file.suggestedFilename(), `교인_목록_${TODAY}.xlsx`);
    const { rows } = readWorkbook(readFileSync(await file.path()));
    assert.deepEqual(rows.at(-1), ['김철수', 3500]);
    const alert = page.getByRole('alert');
    await alert.waitFor();
    assert.equal(await alert.innerText(), '브라우저 다운로드 방식으로 처리했습니다.\nPermission denied (os error 13)');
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
});
