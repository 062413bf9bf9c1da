// Nothing moves under the hand, at the window's start size (1180 x 760) and its
// minimum (960 x 620): a message that comes or goes, a reload held in flight and a
// first load leave every button, field and table row where it was.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api, choose, countPrints, dataPeriodOf, errorReply, eventually, handPause, launch, leafAccount, okReply, startOwnBridge } from '../support.mjs';

// A year of books with ten-digit figures and names as long as a treasurer writes them.
const YEAR = 2025;
const LONG_NAME = '김수한무거북이와두루미삼천갑자동방삭치치카포사리사리센타워리워리세브리깡무두셀라구름이';
// A church's name with its denomination, as it stands on a donation receipt.
const DONEE = '대한예수교장로회 은혜와평강이넘치는중앙교회';
const LONG_INCOME = '선교와구제를위한특별감사헌금및건축헌금통합계정';
const LONG_EXPENSE = '본당리모델링및음향설비교체공사비용지출계정';

/**
 * Page script: `window.still`, which marks what a hand may be aiming at (the
 * screen's buttons, fields and table rows, or those `selector` picks) and
 * tells afterwards which of the marked moved or went: `mark()` notes their
 * boxes in the window, `changes()` lists the ones no longer where they were.
 * A message bar's own close button is not aimed at before it comes.
 */
const stillness = {
  script: () => {
    const CONTROLS = '.app-content button, .app-content input, .app-content [role="combobox"], .app-content tr';
    const boxOf = (element) => {
      const box = element.getBoundingClientRect();
      return [box.left, box.top, box.width, box.height].map(Math.round).join(' ');
    };
    const nameOf = (element) =>
      `${element.tagName.toLowerCase()} ${element.getAttribute('aria-label') ?? element.closest('tr[data-account-id]')?.dataset.accountId ?? ''} ${element.innerText?.trim().split('\n')[0] ?? ''}`.trim();
    let marked = [];
    window.still = {
      /** Marks them; `message`: while a message bar is shown, which must be there. */
      mark(selector = CONTROLS, message = false) {
        if (message && !document.querySelector('.MuiSnackbar-root')) throw new Error('no message is shown');
        marked = [...document.querySelectorAll(selector)]
          .filter((element) => !element.closest('.MuiSnackbar-root, [aria-hidden="true"]') && element.checkVisibility())
          .map((element) => ({ element, box: boxOf(element), name: nameOf(element) }));
        return marked.length;
      },
      changes: () =>
        marked.flatMap(({ element, box, name }) => {
          // A row saying the table is loading makes room for the rows it waited for.
          if (element.innerText?.trim() === '데이터를 불러오는 중...') return [];
          if (!element.isConnected || !element.checkVisibility()) return [{ name, gone: true }];
          const now = boxOf(element);
          return now === box ? [] : [{ name, from: box, to: now }];
        }),
    };
  },
};

/**
 * Holds the tab's api requests that `holds` picks while the gate is shut, until
 * it is opened; `held()` is the number waiting.
 */
async function holdReplies(page, holds) {
  let shut = false;
  const waiting = [];
  await page.route('**/__invoke', async (route) => {
    const request = JSON.parse(route.request().postData()).args?.request;
    if (shut && request && holds(request)) await new Promise((release) => waiting.push(release));
    return route.fallback();
  });
  return {
    shut: () => (shut = true),
    open() {
      shut = false;
      waiting.splice(0).forEach((release) => release());
    },
    held: () => waiting.length,
  };
}

const drawn = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
const marks = (page, selector, message = false) =>
  page.evaluate(([chosen, shown]) => window.still.mark(chosen ?? undefined, shown), [selector ?? null, message]);
const changes = (page) => page.evaluate(() => window.still.changes());

for (const [size, viewport] of [
  ['start size', { width: 1180, height: 760 }],
  ['minimum size', { width: 960, height: 620 }],
]) {
  describe(`nothing moves under the hand when a message comes or goes or a load runs, at the window's ${size} (${viewport.width} x ${viewport.height})`, () => {
    let own;
    let browser;
    let accounts;
    const plansOf = async () => {
      const overview = await api(own.base, 'GET', '/api/budgets', { params: { year: YEAR } });
      return Object.fromEntries(overview.rows.map((row) => [row.account_id, [row.planned_amount, row.notes]]));
    };

    before(async () => {
      own = await startOwnBridge();
      const base = own.base;
      const giving = await leafAccount(base, 'income', LONG_INCOME);
      const works = await leafAccount(base, 'expense', LONG_EXPENSE);
      const misc = await leafAccount(base, 'expense', '기타잡비');
      const spare = await leafAccount(base, 'expense', '예비비');
      accounts = { giving: giving.id, works: works.id, misc: misc.id, spare: spare.id };
      const donor = await api(base, 'POST', '/api/members', { body: { name: LONG_NAME } });
      await api(base, 'POST', '/api/donations', {
        body: { donation_date: `${YEAR}-03-01`, account_id: giving.id, amount: 4_321_987_654, member_id: donor.id, donor_name: LONG_NAME },
      });
      await api(base, 'POST', '/api/expenses', { body: { expense_date: `${YEAR}-04-10`, account_id: works.id, amount: 7_654_321_098, description: LONG_EXPENSE } });
      await api(base, 'POST', '/api/budgets', { body: { account_id: giving.id, budget_year: YEAR, planned_amount: 9_876_543_210, notes: '' } });
      await api(base, 'POST', '/api/budgets', { body: { account_id: works.id, budget_year: YEAR, planned_amount: 9_999_999_999, notes: '' } });
      await api(base, 'POST', '/api/budgets', { body: { account_id: misc.id, budget_year: YEAR, planned_amount: 1_234_567_890, notes: '' } });
      // A plan of 0 whose delete changes no figure of the table.
      await api(base, 'POST', '/api/budgets', { body: { account_id: spare.id, budget_year: YEAR, planned_amount: 0, notes: '보류' } });
      browser = await launch(base, { viewport });
      await browser.warm('/');
    });
    after(async () => {
      await browser?.close();
      await own?.stop();
    });

    /**
     * A recorded tab on `path` whose requests `holds` picks wait while the gate is shut (shut from the
     * start when told), with native `answers` replaced besides the data period.
     */
    async function openHeld(path, holds, { shut = false, answers = {} } = {}) {
      const page = await browser.page('/', { scripts: [stillness, countPrints], answers: { '/api/settings/data-period': dataPeriodOf(YEAR), ...answers } });
      const gate = await holdReplies(page, holds);
      if (shut) gate.shut();
      await page.goto(own.base + path);
      return { page, gate };
    }

    const budgetReload = (request) => request.method === 'GET' && request.path === '/api/budgets/';

    async function openBudget() {
      const opened = await openHeld('/budget', budgetReload);
      await opened.page.locator('input[aria-label="예산"][value="9999999999"]').waitFor();
      await opened.page.getByRole('button', { name: '인쇄 준비중' }).waitFor({ state: 'detached' });
      return opened;
    }

    /**
     * Presses `button`, holds the reload it starts, and checks that nothing moved while it is
     * held (with its `message`, when it gives one) and once it has answered.
     */
    async function pressHeld(page, gate, button, message) {
      await button.scrollIntoViewIfNeeded();
      gate.shut();
      assert.ok((await marks(page)) > 10);
      await button.click();
      if (message) await page.getByRole('alert').filter({ hasText: message }).waitFor();
      assert.ok(await eventually(() => gate.held() > 0), 'the reload was held');
      await drawn(page);
      assert.deepEqual(await changes(page), [], 'moved or gone while the reload is held');
      gate.open();
      await page.locator('.budget-plan-loading').waitFor({ state: 'detached' });
      await drawn(page);
      assert.deepEqual(await changes(page), [], 'moved or gone once the reload has answered');
    }

    it('budget: a row\'s 저장 with its message and held reload moves no row, and the next row\'s 저장 is where it was', async () => {
      const { page, gate } = await openBudget();
      const row = (id) => page.locator(`tr[data-account-id="${id}"]`);
      await row(accounts.works).getByLabel('비고').fill('음향 설비 1차분');
      await row(accounts.misc).getByLabel('비고').fill('소모품');
      await row(accounts.misc).scrollIntoViewIfNeeded();
      const second = await row(accounts.misc).getByRole('button', { name: '저장' }).boundingBox();
      await pressHeld(page, gate, row(accounts.works).getByRole('button', { name: '저장' }), '예산을 저장했습니다.');
      // A hand's pause, then the press where the second row's 저장 stood before the first save.
      await handPause(page);
      await page.mouse.click(second.x + second.width / 2, second.y + second.height / 2);
      await row(accounts.misc).and(page.locator(':not([data-unsaved])')).waitFor();
      await page.locator('.budget-plan-loading').waitFor({ state: 'detached' });
      const plans = await plansOf();
      assert.deepEqual([plans[accounts.works], plans[accounts.misc]], [[9_999_999_999, '음향 설비 1차분'], [1_234_567_890, '소모품']]);
      await page.screenshot({ path: `/tmp/layout-budget-${viewport.width}.png` });
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    it('budget: 새로고침, a 삭제 and a refused 전체 저장 move no row, field or button', async () => {
      const { page, gate } = await openBudget();
      await pressHeld(page, gate, page.getByRole('button', { name: '새로고침' }), null);
      await handPause(page);
      const spare = page.locator(`tr[data-account-id="${accounts.spare}"]`);
      await pressHeld(page, gate, spare.getByRole('button', { name: '삭제' }), '예산을 삭제했습니다.');
      // A refusal is a message alone; then it goes by itself.
      await page.locator(`tr[data-account-id="${accounts.misc}"]`).getByLabel('예산').fill('-5000');
      const saveAll = page.getByRole('button', { name: '전체 저장' });
      await saveAll.scrollIntoViewIfNeeded();
      assert.ok((await marks(page)) > 10);
      await handPause(page);
      await saveAll.click();
      await page.getByRole('alert').filter({ hasText: '예산 금액은 0원 이상이어야 합니다.' }).waitFor();
      await drawn(page);
      assert.deepEqual(await changes(page), [], 'moved or gone when the refusal came');
      assert.ok((await marks(page, null, true)) > 10);
      await page.locator('.MuiSnackbar-root').waitFor({ state: 'detached' });
      await drawn(page);
      assert.deepEqual(await changes(page), [], 'moved or gone when the message went');
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    it('budget: the cards and the plan panel keep their places while the year\'s figures come, and no card reads 0 meanwhile', async () => {
      const { page, gate } = await openHeld('/budget', budgetReload, { shut: true });
      await page.getByRole('button', { name: '새로고침' }).waitFor();
      assert.ok(await eventually(() => gate.held() > 0), 'the overview was held');
      const cards = page.locator('.MuiCard-root');
      assert.deepEqual(
        (await cards.allInnerTexts()).map((text) => /\d/.test(text.replace(/\d{4}년/, ''))),
        [false, false, false, false],
        'figures before they came',
      );
      // The rows come under the controls; what stands above them keeps its place.
      assert.ok((await marks(page, '.app-content button, .app-content input, .app-content [role="combobox"], .MuiCard-root')) > 8);
      gate.open();
      await page.locator('input[aria-label="예산"][value="9999999999"]').waitFor();
      await drawn(page);
      assert.deepEqual(await changes(page), [], 'moved when the figures came');
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    // A screen's action and its message in the bar, then the bar closed by its own button.
    for (const { name, path, ready, prepare, button, text } of [
      {
        name: 'church settings: 저장 and its message, and the message going, move no field or button',
        path: '/church-settings',
        ready: (page) => page.getByLabel('교회명').and(page.locator(':enabled')),
        prepare: (page) => page.getByLabel('교회명').fill(DONEE),
        button: '저장',
        text: '교회 정보가 저장됐습니다.',
      },
      {
        name: 'system settings: 백업 and its report, and the report going, move no card or button',
        path: '/settings',
        ready: (page) => page.getByText(/^파일 크기: /),
        prepare: async () => undefined,
        button: '데이터 백업',
        text: '백업 완료: ',
      },
    ]) {
      it(name, async () => {
        const { page } = await openHeld(path, () => false);
        await ready(page).waitFor();
        await prepare(page);
        const pressed = page.getByRole('button', { name: button });
        await pressed.scrollIntoViewIfNeeded();
        for (const [press, shown] of [
          [() => pressed.click(), text],
          [() => page.locator('.MuiSnackbar-root .MuiAlert-action button').click(), null],
        ]) {
          assert.ok((await marks(page)) > 4);
          await press();
          if (shown) await page.getByRole('alert').filter({ hasText: shown }).waitFor();
          else await page.locator('.MuiSnackbar-root').waitFor({ state: 'detached' });
          await pressed.and(page.locator(':enabled')).waitFor();
          await drawn(page);
          assert.deepEqual(await changes(page), [], shown ?? 'the message going');
        }
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }

    it('dashboard: the heading and the 연도 field stay where they are while another year loads and after a failed load', async () => {
      const { page, gate } = await openHeld('/', (request) => request.path === '/api/reports/dashboard', {
        answers: { '/api/reports/dashboard': (request) => (request.params.year === YEAR - 2 ? errorReply('database disk image is malformed') : null) },
      });
      await page.getByText(`${YEAR}년 총 수입`).waitFor();
      const field = '.app-content h1, .app-content [role="combobox"]';
      assert.equal(await marks(page, field), 2);
      gate.shut();
      await choose(page, '연도', `${YEAR - 1}년`);
      assert.ok(await eventually(() => gate.held() > 0), 'the load was held');
      await page.getByText('데이터를 불러오는 중...').waitFor();
      assert.deepEqual(await changes(page), [], 'moved or gone while the year loads');
      gate.open();
      await page.getByText(`${YEAR - 1}년 총 수입`).waitFor();
      assert.deepEqual(await changes(page), [], 'moved or gone once the year has come');

      await choose(page, '연도', `${YEAR - 2}년`);
      await page.getByText('대시보드 로드 실패').waitFor();
      assert.deepEqual(await changes(page), [], 'moved or gone after a failure');
      await page.screenshot({ path: `/tmp/layout-dashboard-failed-${viewport.width}.png` });
      // Another year is chosen in the same field.
      await choose(page, '연도', `${YEAR}년`);
      await page.getByText(`${YEAR}년 총 수입`).waitFor();
      assert.deepEqual(await changes(page), [], 'moved or gone after choosing again');
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    // A failure, or a word on what the screen lists, stands in the bar: it moves nothing when
    // it comes or goes. `act` starts the request that fails, arming the failure and the hold just
    // before (none: the first load fails), and its reply is held while what the hand may aim at
    // (`aimed`) is marked. A first load's rows come under the cards and controls it marks.
    const lists = (request) => request.path === '/api/donations/' || request.path === '/api/expenses/';
    const ABOVE_ROWS = ['h1', 'button:not(table *, .data-table *)', 'input:not(table *)', '[role="combobox"]:not(.data-table *)', '.MuiCard-root']
      .map((aimed) => `.app-content ${aimed}`)
      .join(', ');
    for (const { name, path, holds, fails = [], answers = {}, act, aimed = ABOVE_ROWS, text, check } of [
      {
        name: 'financial report: a failed 조회',
        path: '/reports',
        holds: (request) => request.path === '/api/reports/period',
        fails: ['/api/reports/period'],
        act: async (page, arm) => {
          const search = page.getByRole('button', { name: '조회' });
          await search.and(page.locator(':enabled')).waitFor();
          arm();
          await search.click();
        },
        aimed: '.app-content button, .app-content input, .app-content [role="combobox"], .app-content tr',
        text: '보고서 자료 조회 실패: database is locked',
      },
      { name: 'period summary: a failed load', path: '/period-summary', holds: lists, fails: ['/api/donations/', '/api/expenses/'], text: '기간별 집계 조회 실패: database is locked' },
      { name: 'item summary: a failed load', path: '/item-summary', holds: lists, fails: ['/api/donations/', '/api/expenses/'], text: '항목별 집계 조회 실패: database is locked' },
      { name: 'monthly summary: a failed load', path: '/monthly-summary', holds: lists, fails: ['/api/donations/', '/api/expenses/'], text: `${YEAR}년 월간 집계 조회 실패: database is locked` },
      {
        name: 'budget: a failed first load, whose cards then read no figure and no loading',
        path: '/budget',
        holds: budgetReload,
        fails: ['/api/budgets/'],
        text: 'database is locked',
        check: async (page) => assert.deepEqual(await page.locator('.MuiCard-root h5').allInnerTexts(), ['-', '-', '-', '-']),
      },
      {
        name: 'donation receipt: a refused save after a print',
        path: '/tax-receipt',
        holds: (request) => request.method === 'POST' && request.path === '/api/tax-receipts',
        fails: ['/api/tax-receipts'],
        act: async (page, arm) => {
          await page.getByRole('combobox').first().click();
          await page.getByRole('option', { name: new RegExp(LONG_NAME) }).click();
          await page.getByText('합계: 4,321,987,654원 / 1건').waitFor();
          arm();
          await page.getByRole('button', { name: '인쇄', exact: true }).click();
          await page.waitForFunction(() => window.printCalls === 1);
          page.once('dialog', (dialog) => void dialog.accept());
          await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
        },
        aimed: '.app-content button, .app-content input, .app-content [role="combobox"], .app-content tr',
        text: '기부금영수증 저장 실패: database is locked',
      },
      {
        name: 'journal: the word that a period holds more entries than the list',
        path: '/journal',
        holds: (request) => request.path === '/api/journal/',
        // Pages of a hundred entries a day, back from the day asked, past what the list holds.
        answers: {
          '/api/journal/': (() => {
            let id = 0;
            return ({ params }) => {
              const end = Date.parse(params.end_date);
              return okReply(
                Array.from({ length: params.limit }, (_, k) => ({
                  id: ++id,
                  entry_date: new Date(end - Math.floor(k / 100) * 86_400_000).toISOString().slice(0, 10),
                  entry_number: `JE-${id}`,
                  description: LONG_EXPENSE,
                  total_amount: 9_876_543_210,
                  entry_type: 'manual',
                  is_approved: 0,
                })),
              );
            };
          })(),
        },
        aimed: '.app-content button:not(.data-table *), .app-content input, .app-content thead tr',
        text: '분개가 많아 ',
      },
    ]) {
      it(`${name} comes in the bar and moves nothing, coming or going`, async () => {
        const state = { failing: !act };
        const failing = Object.fromEntries(fails.map((route) => [route, () => (state.failing ? errorReply('database is locked') : null)]));
        const { page, gate } = await openHeld(path, holds, { shut: !act, answers: { ...answers, ...failing } });
        if (act)
          await act(page, () => {
            gate.shut();
            state.failing = true;
          });
        assert.ok(await eventually(() => gate.held() > 0), 'the request was held');
        await drawn(page);
        assert.ok((await marks(page, aimed)) >= 3);
        gate.open();
        await page.getByRole('alert').filter({ hasText: text }).waitFor();
        await drawn(page);
        assert.deepEqual(await changes(page), [], 'moved or gone when it came');
        await page.screenshot({ path: `/tmp/layout-notice-${path.slice(1)}-${viewport.width}.png` });
        await check?.(page);
        await page.locator('.MuiSnackbar-root .MuiAlert-action button').click();
        await page.locator('.MuiSnackbar-root').waitFor({ state: 'detached' });
        await drawn(page);
        assert.deepEqual(await changes(page), [], 'moved or gone when it went');
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }

    it('annual summary: the year cards stand in their places while the years load; the chart and the table never drop', async () => {
      const lists = (request) => request.path === '/api/donations/' || request.path === '/api/expenses/';
      const { page, gate } = await openHeld('/annual-summary', lists, { shut: true });
      await page.locator('[data-year-card][aria-busy="true"]').nth(4).waitFor();
      assert.ok(await eventually(() => gate.held() > 0), 'the years were held');
      await page.screenshot({ path: `/tmp/layout-annual-loading-${viewport.width}.png`, fullPage: true });
      assert.ok((await marks(page, '.app-content button, .app-content tr, [data-year-card]')) >= 9);
      gate.open();
      await page.locator('[data-year-card][aria-busy="false"]').nth(4).waitFor();
      await page.getByText('4,321,987,654원').first().waitFor();
      await drawn(page);
      assert.deepEqual(await changes(page), [], 'moved or gone when the years came');
      await page.screenshot({ path: `/tmp/layout-annual-${viewport.width}.png`, fullPage: true });
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  });
}
