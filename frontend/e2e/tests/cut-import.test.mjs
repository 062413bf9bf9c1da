import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { BASE, account, api, eventually, freshYear, launch, storedPeriod, xlsxFile } from '../support.mjs';

const tag = `${process.pid}${Date.now() % 100000}`;
const YEAR = await freshYear(2900, 90);
const ROWS = 60;
// The rows let through before the rest are held: the import is then mid-way.
const LET_THROUGH = 5;

/**
 * Leaving the offerings screen during an import of 60 rows, each way a page is
 * left, with the question declined or accepted.
 */
const CASES = [
  ['a reload', 'declined', (page) => page.reload()],
  ['a reload', 'accepted', (page) => page.reload()],
  ['Back', 'declined', (page) => page.goBack()],
  ['Back', 'accepted', (page) => page.goBack()],
];

describe('an import is never cut without a word', () => {
  let browser;
  let item;
  before(async () => {
    browser = await launch();
    item = (await account(BASE, 'income', `끊김${tag}`)).account_name ?? `끊김${tag}`;
  });
  after(() => browser.close());

  /** The offerings stored under the donor names of `prefix`, by name. */
  async function storedOf(prefix) {
    const list = await api(BASE, 'GET', '/api/donations', { params: { start_date: `${YEAR}-01-01`, end_date: `${YEAR}-12-31` } });
    return list.filter((d) => String(d.donor_name).startsWith(prefix)).map((d) => d.donor_name);
  }

  for (const [how, answer, leave] of CASES) {
    it(`${how} mid-way, the question ${answer}`, async () => {
      const prefix = `${how === 'Back' ? 'B' : 'R'}${answer[0]}${tag}-`;
      const period = { start: `${YEAR}-01-01`, end: `${YEAR}-12-31` };
      const scripts = [storedPeriod('donation', period)];
      // Back leaves for another document: the screen is the second one loaded in the tab.
      const page = await browser.page(how === 'Back' ? '/dashboard' : '/donations', { scripts });
      if (how === 'Back') await page.goto(`${BASE}/donations`);
      await page.getByRole('heading', { name: '헌금 관리' }).waitFor();

      // Each offering's write is counted; past the first few, its reply is held until the gate opens.
      const gate = {};
      gate.opened = new Promise((resolve) => (gate.open = resolve));
      let posts = 0;
      await page.route('**/__invoke', async (route) => {
        const request = JSON.parse(route.request().postData()).args?.request;
        if (request?.method === 'POST' && request.path === '/api/donations/') {
          posts += 1;
          if (posts > LET_THROUGH && !(await gate.opened)) return route.abort().catch(() => undefined);
        }
        return route.fallback().catch(() => undefined);
      });
      const asked = [];
      page.on('dialog', (dialog) => {
        asked.push(dialog.type());
        void (answer === 'accepted' ? dialog.accept() : dialog.dismiss());
      });

      const rows = [['날짜', '성명', '항목', '금액'], ...Array.from({ length: ROWS }, (_, k) => [`${YEAR}-03-01`, `${prefix}${k + 1}`, item, 1000 + k])];
      await page.getByRole('button', { name: '엑셀 불러오기' }).click();
      await page.setInputFiles('input[type=file]', xlsxFile('헌금.xlsx', '헌금', rows));
      await page.getByText(`미리보기 (총 ${ROWS}개 행)`).waitFor();
      await page.getByRole('button', { name: '불러오기', exact: true }).click();
      await page.getByText(`불러오는 중... ${LET_THROUGH} / ${ROWS}행`).waitFor();
      assert.ok(await eventually(() => posts > LET_THROUGH), 'the write after the ones let through was not sent');

      const left = leave(page).catch(() => undefined);
      assert.ok(await eventually(() => asked.length > 0), `${how} left the page without asking`);
      assert.deepEqual(asked, ['beforeunload']);

      if (answer === 'declined') {
        // The page stays and the import runs to its end: every row stored once.
        gate.open(true);
        const bar = page.getByRole('alert').filter({ hasText: '업로드 완료' });
        await bar.waitFor();
        assert.equal(await bar.innerText(), `업로드 완료: 성공 ${ROWS}개, 실패 0개`);
        const names = await storedOf(prefix);
        assert.equal(names.length, ROWS);
        assert.equal(new Set(names).size, ROWS);
        assert.equal(await page.evaluate(() => localStorage.getItem('selvane.writeSeries')), null);
        await page.close();
        return;
      }

      // Accepted: the page goes, and the held write with it. The screen's next load names the cut import.
      await left;
      gate.open(false);
      if (how === 'Back') await page.goto(`${BASE}/donations`);
      const notice = page.getByRole('alert').filter({ hasText: '끊겼습니다' });
      await notice.waitFor();
      const next = LET_THROUGH + 2; // the held row's place in the sheet, the header being row 1
      assert.equal(
        await notice.innerText(),
        `지난 엑셀 불러오기가 끝나기 전에 끊겼습니다: 헌금.xlsx, ${ROWS}행 중 ${LET_THROUGH}행 저장.\n` +
          `${next}행부터는 저장되었는지 알 수 없습니다 (${next}행은 보내는 중이었습니다). 목록에서 ${next}행을 확인한 뒤 나머지만 다시 하십시오.`,
      );
      const names = await storedOf(prefix);
      assert.deepEqual(names.sort(), Array.from({ length: LET_THROUGH }, (_, k) => `${prefix}${k + 1}`).sort());
      // Closed once read, the word is gone for good.
      await notice.getByRole('button', { name: /close/i }).click();
      await notice.waitFor({ state: 'hidden' });
      await page.reload();
      await page.getByRole('heading', { name: '헌금 관리' }).waitFor();
      await page.getByRole('table').waitFor();
      assert.equal(await page.evaluate(() => localStorage.getItem('selvane.writeSeries')), null);
      assert.equal(await page.getByRole('alert').filter({ hasText: '끊겼습니다' }).count(), 0);
      await page.close();
    });
  }
});
