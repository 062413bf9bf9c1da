// Layout at the window's start size (1180 x 760) and its minimum (960 x 620),
// measured from the boxes Chromium lays out: toolbars in one row, figures,
// dates and headers on one line, cards per row, buttons and chart labels
// where the user sees them without scrolling sideways.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api, dataPeriodOf, launch, leafAccount, startOwnBridge, TODAY } from '../support.mjs';

// A year of books with ordinary church figures: 18 million won a month in, more
// out, so that the balance is negative and printed in full digits.
const YEAR = 2025;
const TAG = `배치${Date.now() % 100000}`;
// Memos and descriptions as long as a treasurer writes them, which squeeze the other columns.
// A name written without spaces, wider than the members table leaves it at the minimum size.
const LONG_NAME = '김수한무거북이와두루미삼천갑자동방삭치치카포사리사리센타워리워리세브리깡무두셀라구름이';
// A church's name with its denomination, as it stands on a donation receipt.
const DONEE = '대한예수교장로회 은혜와평강이넘치는중앙교회';
const LONG = '주일 예배 후 선교와 구제를 위하여 드린 감사의 마음을 담은 헌금이며 다음 달에도 계속 드릴 예정임';

/** Page script: `window.layout`, the measures the checks below read. */
const measures = {
  script: () => {
    /** The number of lines the element's text takes. */
    const lines = (element) => {
      const tops = [];
      const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (!node.textContent.trim()) continue;
        const range = document.createRange();
        range.selectNodeContents(node);
        for (const rect of range.getClientRects()) {
          if (rect.width < 1) continue;
          if (!tops.some((top) => Math.abs(top - rect.top) < rect.height / 2)) tops.push(rect.top);
        }
      }
      return tops.length;
    };
    /** Whether the element lies inside the window and inside every box that clips it, none scrolled sideways. */
    const unclipped = (element) => {
      const box = element.getBoundingClientRect();
      if (box.left < -0.5 || box.right > window.innerWidth + 0.5) return false;
      for (let node = element.parentElement; node; node = node.parentElement) {
        if (getComputedStyle(node).overflowX === 'visible') continue;
        if (node.scrollLeft !== 0) return false;
        const left = node.getBoundingClientRect().left + node.clientLeft;
        if (box.left < left - 0.5 || box.right > left + node.clientWidth + 0.5) return false;
      }
      return true;
    };
    /** The number of lines the digits of the element's money text take (1 when the number is whole on one line). */
    const numberLines = (element) => {
      const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const digits = /-?\d[\d,]*/.exec(node.textContent);
        if (!digits) continue;
        const range = document.createRange();
        range.setStart(node, digits.index);
        range.setEnd(node, digits.index + digits[0].length);
        return new Set([...range.getClientRects()].filter((rect) => rect.width >= 1).map((rect) => Math.round(rect.top))).size;
      }
      return 0;
    };
    window.layout = {
      lines,
      unclipped,
      /**
       * Every money text the screen shows in a cell or a card (the hidden print
       * document left out): its text, whether it is cut by its own box, whether
       * it lies in view, and on how many lines its number stands.
       */
      figures: () =>
        [...document.querySelectorAll('.app-content td, .app-content .MuiTypography-root')]
          .filter((element) => !element.closest('[aria-hidden="true"]') && element.checkVisibility())
          .filter((element) => /^-?\d{1,3}(,\d{3})*원$/.test(element.innerText.trim()))
          .map((element) => ({
            text: element.innerText.trim(),
            cut: element.scrollWidth > element.clientWidth + 1,
            seen: unclipped(element),
            numberLines: numberLines(element),
          })),
      /** Text, line count, whether it is cut, and whether it is seen, of each element the selector finds. */
      texts: (selector) =>
        [...document.querySelectorAll(selector)].map((element) => ({
          text: element.innerText.trim(),
          lines: lines(element),
          cut: element.scrollWidth > element.clientWidth + 1,
          seen: unclipped(element),
        })),
      /** The rounded tops of the elements, one entry per row they form. */
      rows: (selector) => {
        const tops = [];
        for (const element of document.querySelectorAll(selector)) {
          const top = element.getBoundingClientRect().top;
          const row = tops.find((entry) => Math.abs(entry.top - top) < 8);
          if (row) row.count += 1;
          else tops.push({ top, count: 1 });
        }
        return tops.map((entry) => entry.count);
      },
    };
  },
};

/**
 * Page script: a print button's ready timer (1800 ms) waits until
 * `window.readyPrint()` lets it go, so that a screen is measured with its data
 * shown and its print button still reading "인쇄 준비중", however slow the machine;
 * `window.heldPrints()` is the number of timers held.
 */
const heldReady = {
  script: () => {
    const held = new Map();
    const setTimer = window.setTimeout.bind(window);
    const clearTimer = window.clearTimeout.bind(window);
    let next = 2 ** 30;
    window.setTimeout = (callback, delay, ...args) => {
      if (delay !== 1800) return setTimer(callback, delay, ...args);
      next += 1;
      held.set(next, () => callback(...args));
      return next;
    };
    window.clearTimeout = (id) => (held.delete(id) ? undefined : clearTimer(id));
    window.heldPrints = () => held.size;
    window.readyPrint = () => {
      const callbacks = [...held.values()];
      held.clear();
      for (const callback of callbacks) callback();
    };
    /** The boxes of the screen's buttons and fields outside its tables, and of the tables themselves. */
    window.controlBoxes = () =>
      [...document.querySelectorAll('.app-content button, .app-content .MuiTextField-root, .app-content table')]
        .filter((element) => !element.closest('[aria-hidden="true"], tbody') && element.checkVisibility())
        .map((element) => {
          const box = element.getBoundingClientRect();
          const text = element.innerText.trim().split('\n')[0];
          const what = element.tagName === 'TABLE' ? 'table' : /^인쇄( 준비중)?$/.test(text) ? 'print' : text;
          return { what, left: Math.round(box.left), top: Math.round(box.top), width: Math.round(box.width), height: Math.round(box.height) };
        });
  },
};

/** Fails with the offending elements when any of them does not satisfy `ok`. */
function assertAll(found, ok, what) {
  assert.ok(found.length > 0, `nothing found for ${what}`);
  const bad = found.filter((entry) => !ok(entry));
  assert.deepEqual(bad, [], what);
}

const oneLine = (entry) => entry.lines === 1;
const whole = (entry) => entry.lines === 1 && !entry.cut && entry.seen;

for (const [size, viewport] of [
  ['start size', { width: 1180, height: 760 }],
  ['minimum size', { width: 960, height: 620 }],
]) {
  describe(`screens at the window's ${size} (${viewport.width} x ${viewport.height})`, () => {
    let own;
    let browser;
    const open = (path) =>
      browser.page(path, { scripts: [measures], answers: { '/api/settings/data-period': dataPeriodOf(YEAR) } });

    before(async () => {
      own = await startOwnBridge();
      const base = own.base;
      const tithe = await leafAccount(base, 'income', `십일조${TAG}`);
      const upkeep = await leafAccount(base, 'expense', `관리비${TAG}`);
      for (let month = 1; month <= 12; month += 1) {
        const mm = String(month).padStart(2, '0');
        for (let day = 1; day <= 4; day += 1) {
          await api(base, 'POST', '/api/donations', {
            body: { donation_date: `${YEAR}-${mm}-0${day}`, account_id: tithe.id, amount: 4_612_000 + day * 1000, donor_name: `교인${day}`, memo: LONG },
          });
        }
        await api(base, 'POST', '/api/expenses', {
          body: { expense_date: `${YEAR}-${mm}-10`, account_id: upkeep.id, amount: 25_125_000, description: `본당 보수 공사 대금 ${TAG} 음향 설비와 소모품`, memo: LONG },
        });
      }
      // This month's figures, which the member card shows whatever year is chosen.
      await api(base, 'POST', '/api/donations', { body: { donation_date: TODAY, account_id: tithe.id, amount: 29_660_000, donor_name: '교인1' } });
      await api(base, 'POST', '/api/expenses', { body: { expense_date: TODAY, account_id: upkeep.id, amount: 25_130_000, description: '관리비' } });
      await api(base, 'POST', '/api/members', { body: { name: LONG_NAME, phone: '010-1234-5678' } });
      const church = await api(base, 'GET', '/api/settings/church');
      await api(base, 'PUT', '/api/settings/church', { body: { ...church, name: DONEE, address: '서울특별시 종로구 세종대로 175 은혜빌딩 3층' } });
      browser = await launch(base, { viewport });
      await browser.warm('/');
    });
    after(async () => {
      await browser?.close();
      await own?.stop();
    });

    it('dashboard: stat figures whole on one line, four cards a row at the start size and two at the minimum', async () => {
      const page = await open('/');
      await page.getByText(`${YEAR}년 총 수입`).waitFor();
      const figures = await page.evaluate(() => window.layout.texts('.MuiCard-root h5'));
      assert.equal(figures.length, 4);
      assertAll(figures, whole, 'stat figures');
      const perRow = viewport.width >= 1100 ? [4] : [2, 2];
      assert.deepEqual(await page.evaluate(() => window.layout.rows('.MuiCard-root')), perRow);
      // The member card's month line reads on one line at the caption's own size.
      const month = await page.evaluate(() =>
        window.layout
          .texts('.MuiCard-root .MuiTypography-caption')
          .map((entry, k) => ({ ...entry, size: parseFloat(getComputedStyle(document.querySelectorAll('.MuiCard-root .MuiTypography-caption')[k]).fontSize) }))
          .filter((entry) => /^\d+월 수입 /.test(entry.text)),
      );
      assert.equal(month.length, 1, JSON.stringify(month));
      assertAll(month, (entry) => whole(entry) && entry.size >= 12 && /2966만원$/.test(entry.text), 'member card month line');
      // Dates, names and money in the tables below keep to one line.
      assertAll(await page.evaluate(() => window.layout.texts('table th, table td')), oneLine, 'dashboard table cells');
      // The pie's shares lie whole inside the chart.
      const shares = await page.evaluate(() => {
        const svg = document.querySelector('.recharts-pie').closest('svg');
        const chart = svg.getBoundingClientRect();
        return [...svg.querySelectorAll('text')]
          .filter((label) => label.textContent.trim())
          .map((label) => {
            const box = label.getBoundingClientRect();
            const inside = box.left >= chart.left && box.right <= chart.right && box.top >= chart.top && box.bottom <= chart.bottom;
            return { text: label.textContent, inside };
          });
      });
      assert.deepEqual(shares, [{ text: '100%', inside: true }], 'pie shares');
      await page.close();
    });

    for (const [path, add] of [
      ['/donations', '헌금 등록'],
      ['/expenses', '지출 등록'],
    ]) {
      it(`${path}: the period, the buttons and every money figure`, async () => {
        const page = await open(path);
        await page.getByRole('button', { name: '인쇄', exact: true }).waitFor();
        await page.locator('.data-table tbody tr td').nth(3).waitFor();
        const toolbar = '.app-content .MuiPaper-root:first-of-type';
        const rows = await page.evaluate((at) => window.layout.rows(`${at} .MuiTextField-root, ${at} .MuiButton-root`), toolbar);
        // One row from the start size up; the minimum may wrap, never off the screen.
        if (viewport.width >= 1180) assert.deepEqual(rows, [7], `${add}: toolbar rows`);
        assertAll(await page.evaluate((at) => window.layout.texts(`${at} .MuiButton-root`), toolbar), whole, 'toolbar buttons');
        assertAll(await page.evaluate(() => window.layout.texts('thead th, td.MuiTableCell-alignRight')), oneLine, 'headers and amounts');
        // Beside a long memo the day, the name and the item still read whole.
        const words = await page.evaluate(() => window.layout.texts('.data-table tbody td:nth-child(-n+3)'));
        assertAll(words, (entry) => entry.lines <= 1, 'days, names and items');
        await page.close();
      });
    }

    for (const [path, waitFor] of [
      ['/journal', `본당 보수 공사 대금 ${TAG}`],
      ['/cashbook', `교인1`],
    ]) {
      it(`${path}: headers, dates and money on one line`, async () => {
        const page = await open(path);
        await page.locator('.data-table').getByText(waitFor).first().waitFor();
        const headers = await page.evaluate(() => window.layout.texts('.data-table thead th'));
        assertAll(headers, (entry) => entry.lines === 1 && entry.seen, 'headers');
        const cells = await page.evaluate(() =>
          window.layout.texts('.data-table td.MuiTableCell-alignRight, .data-table td.MuiTableCell-alignCenter'),
        );
        assertAll(cells, oneLine, 'dates, figures and labels');
        if (path === '/journal') {
          const numbers = await page.evaluate(() => window.layout.texts('.data-table tbody td:nth-child(2)'));
          assertAll(numbers, (entry) => /^\d{8}-\d{4}$/.test(entry.text) && entry.lines === 1, 'entry numbers');
        }
        if (path === '/cashbook') assertAll(await page.evaluate(() => window.layout.texts('.MuiCard-root h5')), whole, 'cards');
        await page.close();
      });
    }

    // Each screen with a print button, and what it shows once its data have come.
    const PRINTING_SCREENS = [
      ['/donations', (page) => page.locator('.data-table tbody tr td').nth(3).waitFor()],
      ['/expenses', (page) => page.locator('.data-table tbody tr td').nth(3).waitFor()],
      ['/journal', (page) => page.locator('.data-table').getByText(`본당 보수 공사 대금 ${TAG}`).first().waitFor()],
      ['/cashbook', (page) => page.locator('.data-table').getByText('교인1').first().waitFor()],
      ['/settlement', (page) => page.locator('.print-sheet tr', { hasText: `십일조${TAG}` }).waitFor()],
      ['/budget', (page) => page.locator('tr[data-account-id] td', { hasText: '221,496,000원' }).first().waitFor()],
      ['/reports', (page) => page.locator('.print-sheet tr', { hasText: '합 계' }).first().waitFor()],
      [
        '/tax-receipt',
        async (page) => {
          await page.getByRole('combobox').first().click();
          await page.getByRole('option', { name: new RegExp(LONG_NAME.slice(0, 10)) }).click();
          await page.locator('.tax-receipt-page').waitFor();
        },
      ],
    ];
    for (const [path, shown] of PRINTING_SCREENS) {
      it(`${path}: no button, field or table moves when the print button turns ready after the data are shown`, async () => {
        const page = await browser.page(path, { scripts: [heldReady], answers: { '/api/settings/data-period': dataPeriodOf(YEAR) } });
        await shown(page);
        await page.getByRole('button', { name: '인쇄 준비중' }).first().waitFor();
        assert.ok((await page.evaluate(() => window.heldPrints())) > 0, 'a print button waits to be ready');
        const before = await page.evaluate(() => window.controlBoxes());
        assert.ok(before.some((box) => box.what === 'print'), JSON.stringify(before));
        await page.evaluate(() => window.readyPrint());
        await page.getByRole('button', { name: '인쇄 준비중' }).waitFor({ state: 'detached' });
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        assert.deepEqual(await page.evaluate(() => window.controlBoxes()), before);
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }

    it('members: a long name without spaces breaks inside its cell; 수정 and 삭제 stay in view', async () => {
      const page = await browser.page('/members', { scripts: [measures] });
      const row = page.locator('.data-table tbody tr', { hasText: LONG_NAME.slice(0, 10) });
      await row.waitFor();
      const seen = await row.evaluate((tr) =>
        [...tr.querySelectorAll('button')].map((button) => ({ name: button.getAttribute('aria-label'), seen: window.layout.unclipped(button) })),
      );
      assert.deepEqual(seen, [{ name: '수정', seen: true }, { name: '삭제', seen: true }]);
      const name = await row.evaluate((tr) => {
        const cell = [...tr.cells].find((td) => td.innerText.replace(/\s/g, '').includes('김수한무'));
        return { text: cell.innerText.replace(/\s/g, ''), seen: window.layout.unclipped(cell), cut: cell.scrollWidth > cell.clientWidth + 1 };
      });
      assert.deepEqual(name, { text: LONG_NAME, seen: true, cut: false });
      await page.close();
    });

    it('donation receipt: the period and the total each on one line, every value of the form whole', async () => {
      const page = await open('/tax-receipt');
      await page.getByRole('combobox').first().click();
      await page.getByRole('option', { name: new RegExp(LONG_NAME.slice(0, 10)) }).click();
      await page.locator('.tax-receipt-page').waitFor();
      const info = await page.evaluate(() => window.layout.texts('.no-print p.MuiTypography-body2'));
      assert.deepEqual(info.map((entry) => entry.text.split(':')[0]), ['대상 기간', '합계']);
      assertAll(info, whole, 'period and total');
      // Each value lies whole inside its cell: nothing cut, nothing running past the cell's edges.
      const values = await page.evaluate(() =>
        [...document.querySelectorAll('.tax-receipt-page .receipt-info-value')].map((value) => {
          const cell = value.closest('.receipt-row').getBoundingClientRect();
          const box = value.getBoundingClientRect();
          return {
            text: value.innerText.replace(/\s+/g, ' ').trim(),
            whole: value.scrollWidth <= value.clientWidth + 1 && value.scrollHeight <= value.clientHeight + 1 && box.bottom <= cell.bottom + 0.5,
          };
        }),
      );
      assert.deepEqual(values.find((value) => value.text.startsWith('대한예수교')), { text: DONEE, whole: true });
      assertAll(values, (value) => value.whole, 'receipt values');
      await page.close();
    });

    it('financial report: month labels and every column seen, money on one line, chart labels whole', async () => {
      const page = await open('/reports');
      await page.locator('.print-sheet tr', { hasText: '합 계' }).waitFor();
      const months = await page.evaluate(() => {
        const table = [...document.querySelectorAll('.print-sheet table')].find((t) => t.querySelector('th')?.innerText === '월');
        table.dataset.measured = 'months';
        return window.layout.texts('[data-measured="months"] tr > *');
      });
      assert.equal(months.length, 4 * 14);
      assert.deepEqual(months.slice(0, 4).map((cell) => cell.text), ['월', '수입', '지출', '잔액']);
      assertAll(months, whole, 'month table');
      assertAll(await page.evaluate(() => window.layout.texts('.print-sheet table th, .print-sheet table td')), (e) => e.lines === 1 && e.seen, 'account tables');
      assertAll(await page.evaluate(() => window.layout.texts('.print-sheet .MuiCardContent-root > :last-child')), whole, 'report cards');

      // The money axis: every tick label inside the chart, the big ones too.
      await page.locator('.no-print-charts .recharts-yAxis-tick-labels .recharts-cartesian-axis-tick-value').first().waitFor();
      const ticks = await page.evaluate(() => {
        return [...document.querySelectorAll('.no-print-charts .recharts-yAxis-tick-labels .recharts-cartesian-axis-tick-value')].map((tick) => {
          const surface = tick.closest('svg').getBoundingClientRect();
          const box = tick.getBoundingClientRect();
          return { text: tick.textContent, inside: box.left >= surface.left - 0.5 && box.right <= surface.right + 0.5 };
        });
      });
      assert.ok(ticks.some((tick) => Number(tick.text.replace(/,/g, '')) >= 10_000_000), JSON.stringify(ticks));
      assertAll(ticks, (tick) => tick.inside, 'money ticks');
      await page.close();
    });
  });
}

// Figures as the books of a large church reach them, ten digits, under account
// names and a journal text written without spaces.
const LONG_INCOME = '선교와구제를위한특별감사헌금및건축헌금통합계정';
const LONG_EXPENSE = '본당리모델링및음향설비교체공사비용지출계정';
const LONG_ENTRY = '결산조정대체분개선교헌금에서건축헌금으로의대체와이월처리';
// A giver's and a payee's name of 30 characters with emoji, and a memo written without spaces.
const LONG_GIVER = '🙏김수한무거북이와두루미삼천갑자동방삭치치카포사리사리센타🎉';
const LONG_PAYEE = '🏗️한빛음향조명설비종합건설주식회사본당리모델링공사대금🎶';
const LONG_MEMO = '본당리모델링공사잔금및음향설비교체비용일괄지급분';

// The screens, what each shows once its figures have come, and its buttons that must read whole in view.
const FIGURE_SCREENS = [
  ['/settlement', '4,321,987,654원', '.app-content .MuiButtonGroup-root button'],
  ['/period-summary', '4,321,987,654원', null],
  ['/reports', '4,321,987,654원', null],
  ['/journal', '8,998,343,486원', '.app-content tbody button'],
];

for (const [size, viewport] of [
  ['start size', { width: 1180, height: 760 }],
  ['minimum size', { width: 960, height: 620 }],
]) {
  describe(`ten-digit figures and long names at the window's ${size} (${viewport.width} x ${viewport.height})`, () => {
    let own;
    let browser;

    before(async () => {
      own = await startOwnBridge();
      const base = own.base;
      const giving = await leafAccount(base, 'income', LONG_INCOME);
      const tithe = await leafAccount(base, 'income', '십일조');
      const works = await leafAccount(base, 'expense', LONG_EXPENSE);
      const misc = await leafAccount(base, 'expense', '기타잡비');
      // Last year's offering is this year's opening balance.
      await api(base, 'POST', '/api/donations', { body: { donation_date: `${YEAR - 1}-06-01`, account_id: tithe.id, amount: 8_998_343_486, donor_name: '교인1' } });
      await api(base, 'POST', '/api/donations', { body: { donation_date: `${YEAR}-03-01`, account_id: giving.id, amount: 4_321_987_654, donor_name: LONG_NAME } });
      await api(base, 'POST', '/api/donations', { body: { donation_date: `${YEAR}-05-01`, account_id: tithe.id, amount: 5_321_987_654, donor_name: '교인2' } });
      await api(base, 'POST', '/api/expenses', { body: { expense_date: `${YEAR}-04-10`, account_id: works.id, amount: 7_654_321_098, description: LONG_EXPENSE } });
      await api(base, 'POST', '/api/expenses', { body: { expense_date: `${YEAR}-04-11`, account_id: misc.id, amount: 1_234_567_890, description: '잡비' } });
      const giver = await api(base, 'POST', '/api/members', { body: { name: LONG_GIVER, phone: '010-9876-5432' } });
      await api(base, 'POST', '/api/donations', {
        body: { donation_date: `${YEAR}-08-01`, account_id: tithe.id, amount: 1_098_765_432, member_id: giver.id, donor_name: LONG_GIVER, memo: LONG_MEMO },
      });
      await api(base, 'POST', '/api/expenses', {
        body: { expense_date: `${YEAR}-08-02`, account_id: misc.id, amount: 2_109_876_543, vendor_name: LONG_PAYEE, description: LONG_PAYEE, memo: LONG_MEMO },
      });
      await api(base, 'POST', '/api/budgets', { body: { account_id: giving.id, budget_year: YEAR, planned_amount: 9_876_543_210, notes: '전년 대비 증액' } });
      await api(base, 'POST', '/api/budgets', { body: { account_id: works.id, budget_year: YEAR, planned_amount: 9_999_999_999, notes: '' } });
      await api(base, 'POST', '/api/journal', {
        body: {
          entry_date: `${YEAR}-07-01`,
          description: LONG_ENTRY,
          entries: [
            { account_id: works.id, debit_amount: 8_998_343_486 },
            { account_id: giving.id, credit_amount: 8_998_343_486 },
          ],
        },
      });
      browser = await launch(base, { viewport });
      await browser.warm('/');
    });
    after(async () => {
      await browser?.close();
      await own?.stop();
    });

    it('budget: every figure of a row in view and uncovered beside its 저장 and 삭제, without scrolling sideways', async () => {
      const page = await browser.page('/budget', { scripts: [measures], answers: { '/api/settings/data-period': dataPeriodOf(YEAR) } });
      // The year of the data period, with its plans, replaces the year the screen opened on.
      await page.locator('input[aria-label="예산"][value="9999999999"]').waitFor();
      const rows = await page.evaluate(() => {
        const figures = ['예산', '실적', '차이', '집행률'];
        return [...document.querySelectorAll('tbody tr[data-account-id]')].map((row) => {
          row.scrollIntoView({ block: 'center' });
          const headers = [...row.closest('table').tHead.rows[0].cells].map((th) => th.innerText.trim());
          const line = row.getBoundingClientRect();
          const cells = [...row.cells]
            .filter((cell) => figures.includes(headers[cell.cellIndex]))
            .map((cell) => {
              const box = cell.getBoundingClientRect();
              const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
              return { column: headers[cell.cellIndex], seen: window.layout.unclipped(cell), uncovered: cell.contains(hit) };
            });
          const buttons = [...row.querySelectorAll('button')].map((button) => {
            const box = button.getBoundingClientRect();
            const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
            // A disabled button lets the pointer through to its own cell.
            const uncovered = button.disabled ? button.closest('td').contains(hit) : button.contains(hit);
            return { text: button.innerText, seen: window.layout.unclipped(button), uncovered, inRow: box.top >= line.top && box.bottom <= line.bottom };
          });
          return { name: row.cells[headers.indexOf('항목')].innerText, cells, buttons };
        });
      });
      const cells = ['예산', '실적', '차이', '집행률'].map((column) => ({ column, seen: true, uncovered: true }));
      const buttons = ['저장', '삭제'].map((text) => ({ text, seen: true, uncovered: true, inRow: true }));
      assert.deepEqual(
        rows.filter((row) => row.name === LONG_INCOME || row.name === LONG_EXPENSE).map((row) => row.name).sort(),
        [LONG_EXPENSE, LONG_INCOME].sort(),
      );
      assert.deepEqual(rows.filter((row) => JSON.stringify([row.cells, row.buttons]) !== JSON.stringify([cells, buttons])), [], 'rows with a figure or a button hidden');
      // Ten-digit actual figures and variances, whole on one line.
      const figures = await page.evaluate(() => window.layout.figures());
      assert.ok(figures.filter((entry) => entry.text.replace(/\D/g, '').length >= 10).length >= 4, JSON.stringify(figures));
      assert.deepEqual(figures.filter((entry) => entry.cut || entry.numberLines !== 1), [], 'figures cut or broken');
      assertAll(await page.evaluate(() => window.layout.texts('.MuiCard-root h5')), whole, 'budget cards');
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    it('budget: the 비고 field being typed in lies wholly in view, beside its row\'s 작업 and not under it', async () => {
      const page = await browser.page('/budget', { scripts: [measures], answers: { '/api/settings/data-period': dataPeriodOf(YEAR) } });
      await page.locator('input[aria-label="예산"][value="9999999999"]').waitFor();
      const row = page.locator('tbody tr[data-account-id]', { hasText: LONG_EXPENSE });
      await row.scrollIntoViewIfNeeded();
      const note = row.getByLabel('비고');
      // A hand goes on from the row's plan to its note with Tab, and types.
      await row.getByLabel('예산').click();
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), '비고');
      await page.keyboard.type('다음 회계연도 예산 편성 시 반영할 공사 잔금');
      assert.equal(await note.inputValue(), `다음 회계연도 예산 편성 시 반영할 공사 잔금`);
      const seen = await row.evaluate((tr) => {
        const field = tr.querySelector('input[aria-label="비고"]').closest('.MuiFormControl-root');
        const box = field.getBoundingClientRect();
        const actions = tr.cells[tr.cells.length - 1].getBoundingClientRect();
        const hit = document.elementFromPoint(box.right - 2, box.top + box.height / 2);
        // The table may be scrolled sideways to show it: its left end lies within the table's box.
        const table = field.closest('.budget-plan-table').getBoundingClientRect();
        return { inView: box.left >= table.left - 0.5, besideActions: box.right <= actions.left + 0.5, uncovered: field.contains(hit) };
      });
      assert.deepEqual(seen, { inView: true, besideActions: true, uncovered: true });
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    // The lists whose rows carry such a name, and the name each row shows.
    for (const [path, name, table] of [
      ['/donations', LONG_GIVER, '.data-table'],
      ['/expenses', LONG_PAYEE, '.data-table'],
      ['/cashbook', LONG_GIVER, '.data-table'],
      ['/cashbook', LONG_PAYEE, '.data-table'],
      ['/', LONG_GIVER, '.app-content table'],
    ]) {
      it(`${path}: a row naming ${name.slice(0, 6)}… keeps every cell, figure and button whole in view`, async () => {
        const page = await browser.page(path, { scripts: [measures], answers: { '/api/settings/data-period': dataPeriodOf(YEAR) } });
        await page.locator(`${table} tbody tr`, { hasText: name }).first().waitFor();
        const unseen = await page.evaluate((at) =>
          [...document.querySelectorAll(`${at} th, ${at} td, ${at} tbody button`)]
            .filter((element) => !window.layout.unclipped(element) || element.scrollWidth > element.clientWidth + 1)
            .map((element) => element.getAttribute('aria-label') ?? element.innerText.trim().slice(0, 20)),
          table,
        );
        assert.deepEqual(unseen, [], 'cells and buttons cut or out of view');
        const figures = await page.evaluate(() => window.layout.figures());
        assert.ok(figures.some((entry) => entry.text.replace(/\D/g, '').length >= 10), JSON.stringify(figures));
        assert.deepEqual(figures.filter((entry) => entry.cut || !entry.seen || entry.numberLines !== 1), [], 'figures cut, out of view or broken');
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }

    for (const [path, shown, buttons] of FIGURE_SCREENS) {
      it(`${path}: every figure whole and in view${buttons ? ', its buttons too' : ''}`, async () => {
        const page = await browser.page(path, { scripts: [measures], answers: { '/api/settings/data-period': dataPeriodOf(YEAR) } });
        await page.getByText(shown, { exact: true }).filter({ visible: true }).first().waitFor();
        const bad = (entries) => entries.filter((entry) => entry.cut || !entry.seen || entry.numberLines !== 1);
        // Cards fit their figures once they are laid out: measure when they have settled.
        let figures;
        for (const until = Date.now() + 5000; ; ) {
          figures = await page.evaluate(() => window.layout.figures());
          if (bad(figures).length === 0 || Date.now() > until) break;
          await page.waitForTimeout(100);
        }
        assert.ok(figures.some((entry) => entry.text === shown), JSON.stringify(figures));
        assert.deepEqual(bad(figures), [], 'figures cut, out of view or broken inside the number');
        if (buttons) assertAll(await page.evaluate((selector) => window.layout.texts(selector), buttons), whole, 'buttons');
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }
  });
}
