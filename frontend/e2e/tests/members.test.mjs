import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { answerSave, api, BASE, launch, savedRows, SEAL_PNG, xlsxFile } from '../support.mjs';

const tag = `e2e${Date.now().toString(36)}`;
const listed = async (name) => (await api(BASE, 'GET', '/api/members')).find((m) => m.name === name);

describe('members screen', () => {
  let browser;
  let headId;
  before(async () => {
    browser = await launch();
    await browser.warm('/members');
    headId = (await api(BASE, 'POST', '/api/members', { body: { name: `${tag}가장`, family_relation: '가장' } })).id;
  });
  after(() => browser.close());

  it('registers a member with a photo, then links it to a family head', async () => {
    const page = await browser.page('/members');
    await page.getByRole('heading', { name: '교인 관리' }).waitFor();
    await page.getByRole('button', { name: '교인 등록' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: '등록' }).click();
    await dialog.getByText('이름을 입력해 주세요.').waitFor();

    await dialog.getByLabel('이름').fill(`${tag}배우자`);
    await dialog.getByRole('combobox', { name: '가족 관계' }).click();
    await page.getByRole('option', { name: '배우자' }).click();
    await dialog.getByRole('button', { name: '등록' }).click();
    await dialog.getByText('배우자, 자녀, 기타 관계는 세대주를 선택해야 합니다.').waitFor();

    await dialog.getByRole('combobox', { name: '세대주' }).click();
    await page.getByRole('option', { name: new RegExp(`^${tag}가장 \\(M\\d{4,}\\)$`) }).click();
    assert.equal(await dialog.getByLabel('가족 수').inputValue(), '2');
    await dialog.getByLabel('전화번호').fill(' 010-1111-2222 ');
    await dialog.getByLabel('생년월일').fill('1980-05-06');
    await page.setInputFiles('[data-testid=member-photo-input]', { name: 'face.png', mimeType: 'image/png', buffer: SEAL_PNG });
    await dialog.getByRole('img', { name: '교인 사진' }).waitFor();
    await dialog.getByRole('button', { name: '등록' }).click();
    await page.getByRole('alert').filter({ hasText: '교인을 등록했습니다.' }).waitFor();

    const saved = await listed(`${tag}배우자`);
    assert.equal(saved.phone, '010-1111-2222');
    assert.equal(saved.birth_date, '1980-05-06');
    assert.equal(saved.family_head_id, headId);
    assert.match(saved.photo_path, /member_\d+\.png$/);
    assert.equal(saved.family_count, 2);

    await page.getByLabel('검색').fill(tag);
    const row = page.getByRole('row').filter({ hasText: `${tag}배우자` });
    assert.deepEqual(
      (await row.getByRole('cell').allInnerTexts()).slice(1, 5),
      [`${tag}배우자`, '010-1111-2222', `배우자 · ${tag}가장`, '2명'],
    );

    // Editing shows the stored photo; switching to 가장 removes the link.
    await row.dblclick();
    await dialog.getByRole('heading', { name: '교인 수정' }).waitFor();
    await dialog.getByRole('img', { name: '교인 사진' }).waitFor();
    assert.equal(await dialog.getByLabel('가족 수').inputValue(), '2');
    await dialog.getByRole('combobox', { name: '가족 관계' }).click();
    await page.getByRole('option', { name: '가장' }).click();
    await dialog.getByRole('button', { name: '사진 제거' }).click();
    await dialog.getByRole('button', { name: '수정' }).click();
    await page.getByRole('alert').filter({ hasText: '교인 정보를 수정했습니다.' }).waitFor();
    const edited = await listed(`${tag}배우자`);
    assert.equal(edited.family_head_id, null);
    assert.equal(edited.family_relation, '가장');
    assert.equal(edited.photo_path, null);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('keeps a member created before a failing photo upload and does not register it twice', async () => {
    const page = await browser.page('/members');
    const failPhoto = async (route) => {
      const request = JSON.parse(route.request().postData()).args?.request;
      if (request?.method !== 'POST' || !/^\/api\/members\/\d+\/photo$/.test(request.path)) return route.continue();
      return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: false, error: 'No space left on device (os error 28)' }) });
    };
    await page.route('**/__invoke', failPhoto);
    await page.getByRole('button', { name: '교인 등록' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('이름').fill(`${tag}사진실패`);
    await page.setInputFiles('[data-testid=member-photo-input]', { name: 'face.png', mimeType: 'image/png', buffer: SEAL_PNG });
    await dialog.getByRole('button', { name: '등록' }).click();
    await dialog.getByText('처리 중 오류가 발생했습니다: No space left on device (os error 28)').waitFor();
    assert.ok(await listed(`${tag}사진실패`));
    // A failed save leaves the form ready at once: the next press sends it, however soon.
    await page.unroute('**/__invoke', failPhoto);
    await dialog.getByRole('button', { name: '등록' }).click();
    await page.getByRole('alert').filter({ hasText: '교인을 등록했습니다.' }).waitFor();
    const all = (await api(BASE, 'GET', '/api/members')).filter((m) => m.name === `${tag}사진실패`);
    assert.equal(all.length, 1);
    assert.match(all[0].photo_path, /\.png$/);
    await page.close();
  });

  it('deletes a member after confirmation and refuses a head with family', async () => {
    await api(BASE, 'POST', '/api/members', { body: { name: `${tag}자녀`, family_relation: '자녀', family_head_id: headId } });
    await api(BASE, 'POST', '/api/members', { body: { name: `${tag}삭제` } });
    const page = await browser.page('/members');
    await page.getByLabel('검색').fill(tag);

    const rowOf = (name) => page.getByRole('row').filter({ has: page.getByRole('cell', { name, exact: true }) });
    await rowOf(`${tag}가장`).getByRole('button', { name: '삭제' }).click();
    const dialog = page.getByRole('dialog');
    assert.equal(
      await dialog.getByRole('paragraph').innerText(),
      `${tag}가장 교인을 삭제하시겠습니까?\n가족 구성원으로 연결된 교인은 먼저 관계를 정리해야 삭제할 수 있습니다.`,
    );
    await dialog.getByRole('button', { name: '삭제' }).click();
    await page.getByText('가족 구성원으로 연결된 교인이 1명 있어 삭제할 수 없습니다. 먼저 관계를 정리해 주세요.').waitFor();
    assert.ok(await listed(`${tag}가장`));
    await dialog.getByRole('button', { name: '취소' }).click();

    await rowOf(`${tag}삭제`).getByRole('button', { name: '삭제' }).click();
    await dialog.getByRole('button', { name: '삭제' }).click();
    await page.getByRole('alert').filter({ hasText: '교인을 삭제했습니다.' }).waitFor();
    await rowOf(`${tag}삭제`).waitFor({ state: 'detached' });
    assert.equal(await listed(`${tag}삭제`), undefined);
    await page.close();
  });

  it('imports members from a workbook and exports the list', async () => {
    const page = await browser.page('/members');
    await page.getByRole('button', { name: '엑셀 불러오기' }).click();
    await page.setInputFiles(
      'input[accept=".xlsx,.xls"]',
      xlsxFile('교인.xlsx', '교인', [
        ['이름', '성명', '휴대폰', '주소'],
        [`${tag}가져옴1`, null, '010-3333-4444', '서울'],
        [null, null, '010'],
        [null, `${tag}가져옴2`, null, null],
      ]),
    );
    await page.getByText('미리보기 (총 3개 행)').waitFor();
    await page.getByRole('dialog').getByRole('button', { name: '불러오기' }).click();
    const notice = page.getByRole('alert').filter({ hasText: '업로드 완료' });
    await notice.waitFor();
    assert.equal(await notice.innerText(), '업로드 완료: 성공 2건, 실패 1건\n2행: 이름이 없습니다.');
    const first = await listed(`${tag}가져옴1`);
    assert.equal(first.phone, '010-3333-4444');
    assert.equal(first.address, '서울');
    assert.ok(await listed(`${tag}가져옴2`));

    const saved = await answerSave(page);
    await page.getByRole('button', { name: '엑셀 내보내기' }).click();
    await page.getByRole('alert').filter({ hasText: '엑셀 파일을 저장했습니다.' }).waitFor();
    assert.match(saved[0].body.filename, /^교인관리_\d{4}-\d{2}-\d{2}\.xlsx$/);
    const rows = savedRows(saved[0].body);
    const header = rows.findIndex((r) => r[0] === '교인코드');
    assert.deepEqual(rows[header], ['교인코드', '이름', '전화번호', '주소', '가족 관계', '세대주', '가족 수']);
    const line = rows.find((r) => r[1] === `${tag}가져옴1`);
    assert.deepEqual(line.slice(1), [`${tag}가져옴1`, '010-3333-4444', '서울', '', '', 1]);
    await page.close();
  });
});
