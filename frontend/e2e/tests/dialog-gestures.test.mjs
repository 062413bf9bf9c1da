// A gesture that saved reopens nothing, and a gesture that opened closes
// nothing. Every dialog that adds a record is saved as a hand saves it: Enter
// held 1.1 s on its focused 등록 (the key repeats from 660 ms on, long after a
// double-click's span, each press marked as a repeat), and a click on 등록 with
// Enter pressed 150 ms later on whatever has the focus then (the opener that the
// closing dialog gives it back to). Either stores one record and leaves no
// dialog open. Every button that opens a dialog is double-clicked: its dialog
// opens and stays open (the second click lands on the backdrop or on the opener
// beneath), and nothing is written. The file runs on a bridge and a data root of
// its own.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { clickAt, handStrokes, heldEnter } from '../doubleClick.mjs';
import {
  api,
  choose,
  countAnswers,
  errorsShown,
  eventually,
  GESTURE_SPAN_MS,
  handPause,
  launch,
  leafAccount,
  listRows,
  menuGone,
  restingBox,
  rowWith,
  startOwnBridge,
  storedPeriod,
  THIS_YEAR,
  xlsxFile,
} from '../support.mjs';

const YEAR = THIS_YEAR;
const PERIOD = { start: `${YEAR}-01-01`, end: `${YEAR}-12-31` };
const TAG = `G${Date.now().toString(36)}`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const centre = (box) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });

let own;
let base;
let browser;

const inYear = { start_date: PERIOD.start, end_date: PERIOD.end };
const count = async (path, params, has) => (await listRows(base, path, params)).filter(has).length;
const dialogButton = (page, name) => page.getByRole('dialog').getByRole('button', { name, exact: true });

/** The offering or expense dialog filled with `memo`. */
async function entryForm(page, { party, item, memo }) {
  const dialog = page.getByRole('dialog');
  await party?.(dialog);
  await choose(page, item.label, item.name);
  await dialog.getByLabel('금액').fill('12000');
  await dialog.getByLabel('메모').fill(memo);
}

async function chooseLineAccount(page, line, name) {
  await page.getByRole('combobox', { name: /계정 선택/ }).nth(line).click();
  await page.getByRole('option', { name: new RegExp(`${name}$`) }).click();
  await menuGone(page);
}

// Each dialog: its screen, its opener, the title it opens with, how it is filled for this run
// (answering its save button), the write its save sends, and how many records `run.tag` has.
const DIALOGS = () => [
  {
    name: '헌금 등록',
    path: '/donations',
    scripts: [storedPeriod('donation', PERIOD)],
    opener: (page) => page.getByRole('button', { name: '헌금 등록' }),
    title: '헌금 등록',
    async fill(page, run) {
      await entryForm(page, {
        party: (dialog) => dialog.getByLabel('헌금자 이름').fill(`${TAG}헌금자`),
        item: { label: '헌금 항목', name: `${TAG}수입` },
        memo: run.tag,
      });
      return dialogButton(page, '등록');
    },
    write: /^POST \/api\/donations\/?$/,
    stored: (run) => count('/api/donations', inYear, (r) => r.memo === run.tag),
  },
  {
    name: '지출 등록',
    path: '/expenses',
    scripts: [storedPeriod('expense', PERIOD)],
    opener: (page) => page.getByRole('button', { name: '지출 등록' }),
    title: '지출 등록',
    async fill(page, run) {
      await entryForm(page, { item: { label: '지출 항목', name: `${TAG}지출` }, memo: run.tag });
      return dialogButton(page, '등록');
    },
    write: /^POST \/api\/expenses\/?$/,
    stored: (run) => count('/api/expenses', inYear, (r) => r.memo === run.tag),
  },
  {
    name: '분개 등록',
    path: '/journal',
    scripts: [storedPeriod('journal', PERIOD)],
    opener: (page) => page.getByRole('button', { name: '분개 등록' }),
    title: '분개 등록',
    async fill(page, run) {
      const dialog = page.getByRole('dialog');
      await dialog.getByText('분개 항목').waitFor();
      await dialog.getByRole('textbox', { name: /^적요/ }).fill(run.tag);
      await chooseLineAccount(page, 0, `${TAG}지출`);
      await dialog.locator('input[aria-label="차변"]').nth(0).fill('5000');
      await chooseLineAccount(page, 1, `${TAG}수입`);
      await dialog.locator('input[aria-label="대변"]').nth(1).fill('5000');
      return dialogButton(page, '등록');
    },
    write: /^POST \/api\/journal\/?$/,
    stored: (run) => count('/api/journal', inYear, (r) => r.description === run.tag),
  },
  {
    name: '관항목 추가',
    path: '/accounts',
    opener: (page) => page.getByRole('button', { name: '추가', exact: true }),
    title: '관항목 추가',
    async fill(page, run) {
      const dialog = page.getByRole('dialog');
      await dialog.getByText('자동 생성 코드:').waitFor();
      await dialog.getByLabel('항목명').fill(run.tag);
      return dialogButton(page, '추가');
    },
    write: /^POST \/api\/accounts\/?$/,
    stored: (run) => count('/api/accounts', { account_type: 'income' }, (r) => r.account_name === run.tag),
  },
  {
    name: '교인 등록',
    path: '/members',
    opener: (page) => page.getByRole('button', { name: '교인 등록' }),
    title: '교인 등록',
    async fill(page, run) {
      await page.getByRole('dialog').getByLabel('이름').fill(run.tag);
      return dialogButton(page, '등록');
    },
    write: /^POST \/api\/members\/?$/,
    stored: (run) => count('/api/members', {}, (r) => r.name === run.tag),
  },
  {
    name: '엑셀 불러오기',
    path: '/donations',
    scripts: [storedPeriod('donation', PERIOD)],
    opener: (page) => page.getByRole('button', { name: '엑셀 불러오기' }),
    title: '엑셀 불러오기',
    async fill(page, run) {
      const rows = [
        ['날짜', '성명', '항목', '금액', '메모'],
        [`${YEAR}-04-01`, `${TAG}엑셀`, `${TAG}수입`, 4000, run.tag],
      ];
      await page.setInputFiles('input[type=file]', xlsxFile('헌금.xlsx', '헌금', rows));
      await page.getByText('미리보기 (총 1개 행)').waitFor();
      return dialogButton(page, '불러오기');
    },
    write: /^POST \/api\/donations\/?$/,
    stored: (run) => count('/api/donations', inYear, (r) => r.memo === run.tag),
  },
];

// The buttons that open a dialog on a record: the row's own 수정 and 삭제.
const ROW_OPENERS = () => [
  {
    name: "an offering row's 수정",
    path: '/donations',
    scripts: [storedPeriod('donation', PERIOD)],
    setup: (run) =>
      api(base, 'POST', '/api/donations', {
        body: { donor_name: `${TAG}헌금자`, account_id: own.income.id, amount: 9000, donation_date: `${YEAR}-12-30`, memo: run.tag },
      }),
    opener: (page, run) => rowWith(page, run.tag).getByRole('button', { name: '수정' }),
    title: '헌금 수정',
  },
  {
    name: "a member row's 수정",
    path: '/members',
    setup: (run) => api(base, 'POST', '/api/members', { body: { name: run.tag } }),
    opener: (page, run) => rowWith(page, run.tag).getByRole('button', { name: '수정' }),
    title: '교인 수정',
  },
  {
    name: "a member row's 삭제",
    path: '/members',
    setup: (run) => api(base, 'POST', '/api/members', { body: { name: run.tag } }),
    opener: (page, run) => rowWith(page, run.tag).getByRole('button', { name: '삭제' }),
    title: '교인 삭제',
  },
];

/**
 * A hand's double-click at `at`: two clicks 90 ms apart, the second counted as the double.
 * Answers how far apart the page saw them, by their own time stamps: the browser stamps a
 * press when it comes to it, so a machine too loaded to take the second press in time would
 * make it a deliberate one.
 */
async function doubleClick(page, at) {
  await page.mouse.move(at.x, at.y);
  await page.evaluate(() => {
    window.pressedAt = [];
    window.addEventListener('pointerdown', (event) => window.pressedAt.push(event.timeStamp), true);
  });
  await handStrokes(page, [...clickAt(at), ...clickAt(at, 90, 2)]);
  const [first, second] = await page.evaluate(() => window.pressedAt);
  return second - first;
}

// The ways a hand saves a dialog, pressing its save button.
const SAVES = [
  {
    name: 'Enter held 1.1 s on 등록',
    async press(page, save) {
      await save.focus();
      await handStrokes(page, heldEnter(1100));
    },
  },
  {
    name: 'a click on 등록, then Enter 150 ms later',
    async press(page, save) {
      const at = centre(await restingBox(save));
      await page.mouse.move(at.x, at.y);
      await handStrokes(page, [...clickAt(at), { at: 150, type: 'keyDown' }, { at: 200, type: 'keyUp' }]);
    },
  },
];

/** A page of the case's screen whose reads are answered, with its writes and its answered requests counted. */
async function screen(entry) {
  const page = await browser.page(entry.path, { scripts: entry.scripts ?? [] });
  const answers = countAnswers(page);
  await eventually(() => answers.count === page.requests.length, 5000);
  const writes = () => page.requests.filter((request) => request.method !== 'GET').map((request) => `${request.method} ${request.path}`);
  const settled = async () => {
    // A press the screen took late would send its write, or open its dialog, within this pause.
    await sleep(800);
    assert.ok(await eventually(() => answers.count === page.requests.length), 'a request was not answered');
  };
  return { page, writes, settled };
}

const openDialogs = (page) => page.getByRole('dialog').evaluateAll((dialogs) => dialogs.map((dialog) => dialog.querySelector('h2')?.textContent ?? ''));

describe('a gesture that saved reopens nothing, and a gesture that opened closes nothing', () => {
  before(async () => {
    own = await startOwnBridge();
    base = own.base;
    own.income = await leafAccount(base, 'income', `${TAG}수입`);
    await leafAccount(base, 'expense', `${TAG}지출`);
    browser = await launch(base, { viewport: { width: 1180, height: 900 } });
  });
  after(async () => {
    await browser?.close();
    await own?.stop();
  });

  for (const [index, entry] of DIALOGS().entries()) {
    SAVES.forEach((save, k) => {
      it(`${entry.name}: ${save.name} stores one record and leaves no dialog open`, async () => {
        const run = { tag: `${TAG}d${index}s${k}` };
        const { page, writes, settled } = await screen(entry);
        try {
          await entry.opener(page).click();
          const button = await entry.fill(page, run);
          await button.and(page.locator(':enabled')).waitFor();
          // A hand's pause once the dialog is filled: a file set by the test comes at once, and a press
          // within the opener's span would be the rest of the click that opened the dialog.
          await handPause(page);
          const before = writes().length;
          await save.press(page, button);
          await settled();
          const sent = writes().slice(before);
          assert.equal(sent.length, 1, `sent ${JSON.stringify(sent)}`);
          assert.match(sent[0], entry.write);
          assert.equal(await entry.stored(run), 1, 'stored records');
          await page.getByRole('dialog').waitFor({ state: 'hidden', timeout: 5000 }).catch(() => undefined);
          assert.deepEqual(await openDialogs(page), [], 'dialogs open after the save');
          assert.deepEqual(await errorsShown(page), [], 'errors shown');
          assert.deepEqual(page.errors, []);
        } finally {
          await page.close();
        }
      });
    });
  }

  for (const [index, entry] of [...DIALOGS(), ...ROW_OPENERS()].entries()) {
    it(`${entry.name}: a double-click opens its dialog, which stays open, and writes nothing`, async (t) => {
      const run = { tag: `${TAG}o${index}` };
      await entry.setup?.(run);
      const { page, writes, settled } = await screen(entry);
      try {
        const opener = entry.opener(page, run);
        await opener.scrollIntoViewIfNeeded();
        const apart = await doubleClick(page, centre(await restingBox(opener)));
        // Chromium stamps a click sent through DevTools when the page takes it, and hands on the
        // second only once the first is handled: on a loaded machine the page may see two clicks
        // a span apart, which are two deliberate presses, not a double-click. Nothing is then
        // proven here, and that is said rather than passed as proof (the unit table holds it).
        if (apart > GESTURE_SPAN_MS) {
          t.skip(`the page saw the two clicks ${Math.round(apart)} ms apart: no double-click to test`);
          return;
        }
        await settled();
        assert.deepEqual(await openDialogs(page), [entry.title], 'dialogs open after the double-click');
        assert.deepEqual(writes(), [], 'writes sent');
        assert.deepEqual(page.errors, []);
      } finally {
        await page.close();
      }
    });
  }
});
