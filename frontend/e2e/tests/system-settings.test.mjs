// Backup, restore and reset replace the whole database, so this file runs
// its own bridge on its own data root instead of the shared one.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { chromium } from 'playwright-core';

const REPO = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const BRIDGE = join(REPO, 'build', 'selvane-bridge');

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.on('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

async function startBridge(root) {
  const port = await freePort();
  const child = spawn(BRIDGE, ['--root', root, '--http', `127.0.0.1:${port}`], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  await new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`bridge did not start: ${output}`)), 10000);
    const listen = (chunk) => {
      output += chunk;
      if (output.includes('listening on')) {
        clearTimeout(timer);
        done();
      }
    };
    child.stdout.on('data', listen);
    child.stderr.on('data', listen);
    child.on('exit', (code) => fail(new Error(`bridge exited with ${code}: ${output}`)));
  });
  return { child, base: `http://127.0.0.1:${port}` };
}

describe('system settings screen', () => {
  let root;
  let profile;
  let bridge;
  let context;
  let base;

  const api = async (method, path, body = {}) => {
    const response = await fetch(`${base}/__invoke`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ cmd: 'api_request', args: { request: { method, path, params: {}, body, files: [] } } }),
    });
    const reply = await response.json();
    if (!reply.ok) throw new Error(reply.error);
    return reply.value.data;
  };
  const memberNames = async () => (await api('GET', '/api/members')).map((row) => row.name);

  before(async () => {
    root = mkdtempSync(join(tmpdir(), 'selvane-settings-'));
    profile = mkdtempSync(join(tmpdir(), 'selvane-chromium-'));
    bridge = await startBridge(root);
    base = bridge.base;
    context = await chromium.launchPersistentContext(profile, {
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
      viewport: { width: 1180, height: 900 },
      locale: 'ko-KR',
      timezoneId: 'Asia/Seoul',
    });
  });
  after(async () => {
    await context?.close();
    if (bridge) {
      bridge.child.kill();
      await new Promise((done) => (bridge.child.exitCode !== null ? done() : bridge.child.once('exit', done)));
    }
    rmSync(profile, { recursive: true, force: true });
    rmSync(root, { recursive: true, force: true });
  });

  async function openScreen() {
    const page = await context.newPage();
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(String(error)));
    await page.goto(`${base}/settings`);
    await page.getByText('백업 폴더: ').waitFor();
    return page;
  }
  const alertText = (page) => page.getByRole('alert').textContent();

  it('backs up, then restores that backup through the file dialog', async () => {
    await api('POST', '/api/members', { name: '백업전교인' });
    const page = await openScreen();
    const folder = (await page.getByText('백업 폴더: ').textContent()).slice('백업 폴더: '.length);
    assert.ok(folder.length > 0);
    assert.ok(await page.getByRole('button', { name: `📂 백업 폴더 열기 (${folder})` }).isVisible());

    await page.getByRole('button', { name: '데이터 백업' }).click();
    await page.getByText(/^백업 완료: /).waitFor();
    const saved = (await alertText(page)).slice('백업 완료: '.length);
    assert.ok(saved.startsWith(folder) && saved.endsWith('.db'), saved);
    await api('POST', '/api/members', { name: '백업후교인' });
    assert.deepEqual((await memberNames()).sort(), ['백업전교인', '백업후교인']);

    // The browser has no file dialog (the command answers null): nothing happens.
    const dialogs = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      void dialog.accept();
    });
    await page.getByRole('button', { name: '복원 파일 선택' }).click();
    await page.waitForTimeout(300);
    assert.deepEqual(dialogs, []);
    assert.equal((await alertText(page)).startsWith('백업 완료: '), true);

    // With the dialog answering the saved backup, the real commands restore it.
    const commands = [];
    await page.route(`${base}/__invoke`, async (route) => {
      const call = JSON.parse(route.request().postData());
      commands.push(call.cmd);
      if (call.cmd === 'pick_restore_file') {
        assert.deepEqual(call.args, { defaultDir: folder });
        return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: true, value: saved }) });
      }
      return route.continue();
    });
    await page.getByRole('button', { name: '복원 파일 선택' }).click();
    await page.getByText('데이터베이스를 복원했습니다. 화면을 새로고침해 확인하십시오.').waitFor();
    assert.deepEqual(dialogs, ['현재 데이터베이스를 선택한 파일로 복원합니다.\n현재 데이터는 자동으로 백업됩니다. 계속할까요?']);
    assert.deepEqual(commands.slice(0, 3), ['pick_restore_file', 'read_file_as_base64', 'api_request']);
    assert.deepEqual(await memberNames(), ['백업전교인']);

    // A file that is no database: the native error text is shown.
    const junk = join(root, 'junk.db');
    writeFileSync(junk, 'not a database');
    await page.unroute(`${base}/__invoke`);
    await page.route(`${base}/__invoke`, async (route) => {
      const call = JSON.parse(route.request().postData());
      if (call.cmd === 'pick_restore_file')
        return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: true, value: junk }) });
      return route.continue();
    });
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
    await page.getByText('V3.1 DB 가져오기 실패: file is not a database').waitFor();

    answers.push(true);
    await page.getByRole('button', { name: '테스트 데이터 생성' }).click();
    await page.getByText('화면을 새로고침해 확인하십시오.').waitFor();
    assert.ok((await alertText(page)).startsWith('Dummy data created'));
    assert.ok((await memberNames()).length > 1);

    answers.push('초기화 ');
    await page.getByRole('button', { name: 'DB 초기화' }).click();
    await page.waitForTimeout(300);
    assert.ok((await alertText(page)).startsWith('Dummy data created'));
    assert.equal(await page.evaluate(() => localStorage.getItem('selvane.defaultYear')), '2019');

    answers.push('초기화');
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
