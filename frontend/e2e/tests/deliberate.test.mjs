// A deliberate second action always acts: each press comes 100 ms more than a
// double-click's span after the one before and at least 300 ms after the
// previous reply is on screen, done three ways: with the mouse at the button,
// with Enter on the focused button, and with `element.click()` after a first
// press by the mouse, an activation the page sees no pointer or key for (as
// assistive technology gives). Each case checks that the second action did its
// own thing: a second record, a second delete, the switch back, a second
// backup file, a second export, the second values stored, the mended form
// stored. The file runs on a bridge and a data root of its own: its cases
// count backup files.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  acceptDialogs,
  api,
  backupFiles,
  choose,
  countAnswers,
  errorsShown,
  eventually,
  GESTURE_SPAN_MS,
  launch,
  journalEntry,
  leafAccount,
  listRows,
  okReply,
  restingBox,
  rowWith,
  startOwnBridge,
  storedPeriod,
  THIS_YEAR,
} from '../support.mjs';

const YEAR = THIS_YEAR;
const PERIOD = { start: `${YEAR}-01-01`, end: `${YEAR}-12-31` };
const TAG = `W${Date.now().toString(36)}`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const centre = (box) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });

/**
 * Presses `button` with the mouse at `at` (its centre, scrolled into view, unless told) once
 * the button stands there with nothing over it; answers the spot.
 */
async function mouseAt(page, button, at) {
  if (!at) await button.scrollIntoViewIfNeeded();
  const spot = at ?? centre(await restingBox(button));
  await page.waitForFunction(
    ([element, { x, y }]) => {
      const box = element.getBoundingClientRect();
      const still = Math.abs(box.x + box.width / 2 - x) <= 2 && Math.abs(box.y + box.height / 2 - y) <= 2;
      return still && element.contains(document.elementFromPoint(x, y));
    },
    [await button.elementHandle(), spot],
  );
  await page.mouse.click(spot.x, spot.y);
  return spot;
}

async function enter(page, button) {
  await button.focus();
  await page.keyboard.press('Enter');
}

const elementClick = (page, button) => button.evaluate((element) => element.click());

// The ways a hand sets the buttons off: its first press, and every press after it. An
// activation with no pointer or key (as assistive technology gives) follows a real press.
const WAYS = [
  { name: 'by mouse', first: mouseAt, then: mouseAt },
  { name: 'by Enter', first: enter, then: enter },
  { name: 'by element.click()', first: mouseAt, then: elementClick },
];

/**
 * A hand that presses as `way` says, each press a span and 100 ms after its previous one and at least
 * 300 ms after the previous answer it saw; `sees` waits for an answer on screen. A press
 * answers the spot the mouse pressed, if it did.
 */
function deliberateHand(page, way) {
  let pressed = 0;
  let seen = 0;
  let presses = 0;
  return {
    async press(button, at) {
      await button.and(page.locator(':enabled')).waitFor();
      const wait = Math.max(pressed + GESTURE_SPAN_MS + 100, seen + 300) - Date.now();
      if (wait > 0) await sleep(wait);
      const spot = await (presses === 0 ? way.first : way.then)(page, button, at);
      presses += 1;
      pressed = Date.now();
      return spot;
    },
    async sees(answer) {
      await answer;
      seen = Date.now();
    },
  };
}

let own;
let base;
let browser;
let income;
let expense;

const rowsOf = (path, params) => listRows(base, path, params);
const inYear = { start_date: PERIOD.start, end_date: PERIOD.end };
const donations = async (memo) => (await rowsOf('/api/donations', inYear)).filter((r) => r.memo === memo);
const addDonation = (memo, day) =>
  api(base, 'POST', '/api/donations', { body: { donor_name: `${TAG}헌금자`, account_id: income.id, amount: 9000, donation_date: day, memo } });
const notice = (page, text) => page.getByRole('alert').filter({ hasText: text }).first().waitFor();

/** Opens the offering dialog with the hand and fills it; the amount only when given. */
async function offeringForm(page, hand, memo, amount) {
  await hand.press(page.getByRole('button', { name: '헌금 등록' }));
  const dialog = page.getByRole('dialog');
  await dialog.getByLabel('헌금자 이름').fill(`${TAG}헌금자`);
  await choose(page, '헌금 항목', `${TAG}수입`);
  if (amount) await dialog.getByLabel('금액').fill(amount);
  await dialog.getByLabel('메모').fill(memo);
  return dialog;
}

const submit = (dialog) => dialog.getByRole('button', { name: '등록', exact: true });
const onDonations = { path: '/donations', scripts: [storedPeriod('donation', PERIOD)] };

// Each case: the screen, what is set up before it opens, the two actions (`act`), the writes
// they send, and what the second one did (`acted`). `run.tag` names the run's records and
// `run.way` counts the ways from 0.
const CASES = [
  {
    name: 'two offerings entered one after another',
    ...onDonations,
    writes: 2,
    async act(page, hand, run) {
      for (const amount of ['12000', '13000']) {
        const dialog = await offeringForm(page, hand, run.tag, amount);
        await hand.press(submit(dialog));
        await hand.sees(dialog.waitFor({ state: 'hidden' }));
      }
    },
    acted: async (run) => assert.deepEqual((await donations(run.tag)).map((r) => r.amount).sort(), [12000, 13000]),
  },
  {
    name: 'two rows deleted one after another at one spot',
    ...onDonations,
    writes: 2,
    questions: 2,
    async setup(run) {
      // Two rows of one day, the newer on top: once it is gone the other moves up under the pointer.
      const day = `${YEAR}-12-${20 + run.way}`;
      await addDonation(`${run.tag}아래`, day);
      await addDonation(`${run.tag}위`, day);
    },
    async act(page, hand, run) {
      const remove = (memo) => rowWith(page, memo).getByRole('button', { name: '삭제' });
      const spot = await hand.press(remove(`${run.tag}위`));
      await hand.sees(rowWith(page, `${run.tag}위`).waitFor({ state: 'detached' }));
      await hand.press(remove(`${run.tag}아래`), spot);
      await hand.sees(rowWith(page, `${run.tag}아래`).waitFor({ state: 'detached' }));
    },
    acted: async (run) => {
      assert.equal((await donations(`${run.tag}위`)).length, 0, 'the first row stays');
      assert.equal((await donations(`${run.tag}아래`)).length, 0, 'the second row stays');
    },
  },
  {
    name: 'review switched on and off on one row',
    path: '/journal',
    scripts: [storedPeriod('journal', PERIOD)],
    writes: 2,
    // The newest entry, on the journal's first page.
    setup: (run) => journalEntry(base, run.tag, `${YEAR}-12-30`, expense, income),
    async act(page, hand, run) {
      await hand.press(rowWith(page, run.tag).getByRole('button', { name: '검토완료' }));
      await hand.sees(notice(page, '검토완료로 변경했습니다.'));
      await hand.press(rowWith(page, run.tag).getByRole('button', { name: '검토취소' }));
      await hand.sees(notice(page, '검토중으로 되돌렸습니다.'));
    },
    acted: async (run) => {
      const entry = (await rowsOf('/api/journal', inYear)).find((r) => r.description === run.tag);
      assert.equal(Number(entry.is_approved), 0, 'the review is not taken back');
    },
  },
  {
    name: 'two backups',
    path: '/settings',
    writes: 2,
    async act(page, hand, run) {
      run.before = await backupFiles(base);
      const backup = page.getByRole('button', { name: '데이터 백업' });
      await hand.press(backup);
      await hand.sees(page.getByText(/^백업 완료: /).waitFor());
      // A backup's name carries the second it was taken: a second one within the same second
      // would take the first one's place.
      await sleep(1000);
      await hand.press(backup);
    },
    acted: async (run) => assert.equal((await backupFiles(base)) - run.before, 2, 'backup files made'),
  },
  {
    name: 'two exports',
    ...onDonations,
    // Saved in place of the native side, which would write into the user's downloads.
    answers: { '/api/export/excel': () => okReply({ path: '/tmp/헌금관리.xlsx' }) },
    writes: 2,
    async act(page, hand) {
      const exportButton = page.getByRole('button', { name: '엑셀 내보내기' });
      await hand.press(exportButton);
      await hand.sees(notice(page, '엑셀 파일을 저장했습니다.'));
      await hand.press(exportButton);
    },
  },
  {
    name: 'a church profile saved, changed and saved again',
    path: '/church-settings',
    writes: 2,
    async act(page, hand, run) {
      const name = page.getByLabel('교회명');
      await name.and(page.locator(':enabled')).waitFor();
      const save = page.getByRole('button', { name: '저장' });
      await name.fill(`${run.tag}가`);
      await hand.press(save);
      await hand.sees(notice(page, '교회 정보가 저장됐습니다.'));
      await name.fill(`${run.tag}나`);
      await hand.press(save);
    },
    acted: async (run) => assert.equal((await api(base, 'GET', '/api/settings/church')).name, `${run.tag}나`),
  },
  {
    name: 'a refused form mended and sent',
    ...onDonations,
    writes: 1,
    async act(page, hand, run) {
      const dialog = await offeringForm(page, hand, run.tag);
      await hand.press(submit(dialog));
      await hand.sees(dialog.getByRole('alert').filter({ hasText: '금액을 입력해주세요' }).waitFor());
      await dialog.getByLabel('금액').fill('14000');
      await hand.press(submit(dialog));
      await hand.sees(dialog.waitFor({ state: 'hidden' }));
    },
    acted: async (run) => assert.deepEqual((await donations(run.tag)).map((r) => r.amount), [14000]),
  },
];

describe('a deliberate second action acts', () => {
  before(async () => {
    own = await startOwnBridge();
    base = own.base;
    income = await leafAccount(base, 'income', `${TAG}수입`);
    expense = await leafAccount(base, 'expense', `${TAG}지출`);
    browser = await launch(base, { viewport: { width: 1180, height: 900 } });
  });
  after(async () => {
    await browser?.close();
    await own?.stop();
  });

  for (const [index, entry] of CASES.entries()) {
    WAYS.forEach((way, k) => {
      it(`${entry.name}, ${way.name}`, async () => {
        const run = { tag: `${TAG}c${index}w${k}`, way: k };
        await entry.setup?.(run);
        const page = await browser.page(entry.path, { scripts: entry.scripts ?? [], answers: entry.answers });
        try {
          const asked = acceptDialogs(page);
          const answers = countAnswers(page);
          // The hand starts on a screen whose reads are answered.
          await eventually(() => answers.count === page.requests.length, 5000);
          const sentBefore = page.requests.length;
          await entry.act(page, deliberateHand(page, way), run);
          const writesSent = () => page.requests.slice(sentBefore).filter((request) => request.method !== 'GET');
          const answered = () => writesSent().length >= entry.writes && answers.count === page.requests.length;
          assert.ok(await eventually(answered, 60000), `${entry.name}: sent ${writesSent().length} of ${entry.writes} writes and had them answered`);
          // A press the screen took twice would send its write within this pause.
          await sleep(800);
          const sent = writesSent().map((request) => `${request.method} ${request.path}`);
          assert.equal(sent.length, entry.writes, `${entry.name}: sent ${JSON.stringify(sent)}`);
          await entry.acted?.(run);
          if (entry.questions !== undefined) assert.equal(asked.length, entry.questions, `${entry.name}: asked ${JSON.stringify(asked)}`);
          assert.deepEqual(await errorsShown(page), [], `${entry.name}: errors shown`);
          assert.deepEqual(page.errors, []);
        } finally {
          await page.close();
        }
      });
    });
  }
});
