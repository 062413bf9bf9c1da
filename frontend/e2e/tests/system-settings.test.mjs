// Backup, restore and reset replace the whole database, so this file runs
// its own bridge on its own data root instead of the shared one.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { acceptDialogs, answerRestorePick, api, handPause, launch, startOwnBridge } from '../support.mjs';

describe('system settings screen', () => {
  let own;
  let root;
  let base;
  let browser;

  const memberNames = async () => (await api(base, 'GET', '/api/members')).map((row) => row.name);

  before(async () => {
    own = await startOwnBridge();
    ({ base, root } = own);
    browser = await launch(base, { viewport: { width: 1180, height: 900 } });
  });
  after(async () => {
    await browser?.close();
    await own?.stop();
  });

  async function openScreen() {
    const page = await browser.page('/settings');
    await page.getByText('백업 폴더: ').waitFor();
    return page;
  }
  const alertText = (page) => page.getByRole('alert').textContent();

  it('backs up, then restores that backup through the file dialog', async () => {
    await api(base, 'POST', '/api/members', { body: { name: '백업전교인' } });
    const page = await openScreen();
    const folder = (await page.getByText('백업 폴더: ').textContent()).slice('백업 폴더: '.length);
    assert.ok(folder.length > 0);
    assert.ok(await page.getByRole('button', { name: `📂 백업 폴더 열기 (${folder})` }).isVisible());

    await page.getByRole('button', { name: '데이터 백업' }).click();
    await page.getByText(/^백업 완료: /).waitFor();
    const saved = (await alertText(page)).slice('백업 완료: '.length);
    assert.ok(saved.startsWith(folder) && saved.endsWith('.db'), saved);
    await api(base, 'POST', '/api/members', { body: { name: '백업후교인' } });
    assert.deepEqual((await memberNames()).sort(), ['백업전교인', '백업후교인']);

    // The browser has no file dialog (the command answers null): nothing happens.
    const dialogs = acceptDialogs(page);
    const picked = page.waitForResponse((response) => response.url().endsWith('/__invoke') && JSON.parse(response.request().postData()).cmd === 'pick_restore_file');
    await page.getByRole('button', { name: '복원 파일 선택' }).click();
    await picked;
    assert.deepEqual(dialogs, []);
    assert.equal((await alertText(page)).startsWith('백업 완료: '), true);

    // With the dialog answering the saved backup (and the window's read of the
    // file it returned), the real restore brings it back.
    const commands = await answerRestorePick(page, saved);
    await page.getByRole('button', { name: '복원 파일 선택' }).click();
    await page.getByText('데이터베이스를 복원했습니다. 화면을 새로고침해 확인하십시오.').waitFor();
    assert.deepEqual(dialogs, ['현재 데이터베이스를 선택한 파일로 복원합니다.\n현재 데이터는 자동으로 백업됩니다. 계속할까요?']);
    assert.deepEqual(commands.slice(0, 3).map((call) => call.cmd), ['pick_restore_file', 'read_file_as_base64', 'api_request']);
    assert.deepEqual(commands[0].args, { defaultDir: folder });
    assert.deepEqual(commands[1].args, { path: saved });
    assert.deepEqual(await memberNames(), ['백업전교인']);

    // A file that is no database: the native error text is shown.
    const junk = join(root, 'junk.db');
    writeFileSync(junk, 'not a database');
    await page.unroute('**/__invoke');
    await answerRestorePick(page, junk);
    await handPause(page);
    await page.getByRole('button', { name: '복원 파일 선택' }).click();
    await page.getByText(/^복원 실패: .+/).waitFor();
    assert.deepEqual(await memberNames(), ['백업전교인']);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('imports no V3.1 file from junk, creates test data, and resets only on the typed word', async () => {
    const page = await openScreen();
    await page.evaluate(() => localStorage.setItem('selvane.defaultYear', '2019'));
    const answers = [];
    const dialogs = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      const answer = answers.shift();
      void (answer === false ? dialog.dismiss() : dialog.accept(typeof answer === 'string' ? answer : undefined));
    });

    const junk = join(root, 'old.sqlite');
    writeFileSync(junk, 'not a database');
    answers.push(true);
    const [chooser] = await Promise.all([
      page.waitForEvent('filechooser'),
      page.getByRole('button', { name: 'V3.1 DB 파일 선택' }).click(),
    ]);
    await chooser.setFiles(junk);
    await page.getByText("V3.1 DB 가져오기 실패: The uploaded file is damaged or is not this program's books: file is not a database").waitFor();

    answers.push(true);
    await page.getByRole('button', { name: '테스트 데이터 생성' }).click();
    await page.getByText('화면을 새로고침해 확인하십시오.').waitFor();
    assert.ok((await alertText(page)).startsWith('Dummy data created'));
    assert.ok((await memberNames()).length > 1);

    answers.push('초기화 ');
    // Nothing happens, and a press of its own, after a hand's pause, asks again.
    await page.getByRole('button', { name: 'DB 초기화' }).click();
    assert.ok((await alertText(page)).startsWith('Dummy data created'));
    assert.equal(await page.evaluate(() => localStorage.getItem('selvane.defaultYear')), '2019');

    answers.push('초기화');
    await handPause(page);
    await page.getByRole('button', { name: 'DB 초기화' }).click();
    await page.getByText(/^DB를 기본 상태로 초기화했습니다\. 현재 교인 0건, 헌금 0건, 지출 0건입니다\./).waitFor();
    const text = await alertText(page);
    assert.match(text, /초기화 전 DB는 자동 백업됐습니다: .+\.db/);
    assert.ok(text.endsWith('화면을 새로고침해 확인하십시오.'));
    assert.equal(await page.evaluate(() => localStorage.getItem('selvane.defaultYear')), null);
    assert.deepEqual(await memberNames(), []);
    assert.equal(dialogs[0], 'V3.1에서 사용하던 DB 파일을 V4로 가져옵니다.\n현재 데이터는 자동 백업되고, 가져온 DB는 V4 스키마로 보정됩니다. 계속할까요?');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
