import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  SERIES_RECORD_KEY,
  closeQuestion,
  cutSeries,
  cutSeriesText,
  forgetCutSeries,
  importPlan,
  mayClose,
  runWriteSeries,
  type SeriesRecord,
  type SeriesSend,
} from './writeSeries';

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

const PLAN = importPlan('donations', '헌금.xlsx');
const stored = () => JSON.parse(localStorage.getItem(SERIES_RECORD_KEY) ?? '{}') as Record<string, SeriesRecord>;

/** A write held until the test answers it. */
function held() {
  let answer!: () => void;
  let refuse!: (error: Error) => void;
  const reply = new Promise<void>((resolve, reject) => {
    answer = resolve;
    refuse = reject;
  });
  return { reply, answer, refuse };
}

/**
 * Runs a series over rows 'a'… whose writes are held, and gives the test each
 * held write as it is sent. Row 'skip' is passed over without a write.
 */
function heldSeries(items: string[]) {
  const writes: ReturnType<typeof held>[] = [];
  const sentSoFar: string[] = [];
  const step = async (item: string, _index: number, send: SeriesSend) => {
    if (item === 'skip') return;
    const write = held();
    writes.push(write);
    sentSoFar.push(item);
    await send(() => write.reply).catch(() => undefined);
  };
  const done = runWriteSeries(PLAN, items, (item, index) => `${index + 2}행`, step);
  return { done, writes, sentSoFar };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('runWriteSeries', () => {
  it.each([
    // [rows, what the held writes answer, the record at each turn before its answer: [settled, stored, next, sent]]
    [['a', 'b', 'c'], ['ok', 'ok', 'ok'], [[0, 0, '2행', true], [1, 1, '3행', true], [2, 2, '4행', true]]],
    [['a', 'b', 'c'], ['ok', 'refused', 'ok'], [[0, 0, '2행', true], [1, 1, '3행', true], [2, 1, '4행', true]]],
    [['skip', 'a', 'skip', 'b'], ['ok', 'ok'], [[1, 0, '3행', true], [3, 1, '5행', true]]],
  ])('rows %j answered %j: the record before each answer is %j, and none at the end', async (items, answers, records) => {
    const { done, writes } = heldSeries(items);
    for (const [k, [settled, storedRows, next, sent]] of records.entries()) {
      await vi.waitFor(() => expect(writes).toHaveLength(k + 1));
      expect(stored().donations).toMatchObject({ total: items.length, settled, stored: storedRows, next, sent, source: '헌금.xlsx' });
      if (answers[k] === 'ok') writes[k].answer();
      else writes[k].refuse(new Error('refused'));
    }
    await done;
    expect(localStorage.getItem(SERIES_RECORD_KEY)).toBeNull();
    expect(await cutSeries('donations')).toBeNull();
  });

  it('holds the page while it runs, and only then: leaving asks, and the window asks before it closes', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    const leave = () => {
      const event = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(leave()).toBe(false);
    expect(mayClose()).toBe(true);
    expect(confirm).not.toHaveBeenCalled();

    const { done, writes } = heldSeries(['a', 'b']);
    await vi.waitFor(() => expect(writes).toHaveLength(1));
    expect(leave()).toBe(true);
    expect(mayClose()).toBe(false);
    expect(confirm).toHaveBeenLastCalledWith(closeQuestion());
    expect(closeQuestion()).toBe(
      '엑셀 불러오기가 아직 끝나지 않았습니다 (0 / 2행).\n지금 닫으면 나머지는 저장되지 않습니다. 그래도 닫으시겠습니까?',
    );
    confirm.mockReturnValue(true);
    expect(window.selvaneMayClose?.()).toBe(true);
    writes[0].answer();
    await vi.waitFor(() => expect(writes).toHaveLength(2));
    writes[1].answer();
    await done;
    expect(leave()).toBe(false);
    expect(mayClose()).toBe(true);
  });

  it('a series cut by a step that throws keeps its record, which names the row it stopped at', async () => {
    const failing = runWriteSeries(PLAN, ['a', 'b', 'c'], (_item, index) => `${index + 2}행`, async (item, _index, send) => {
      if (item === 'b') throw new Error('broken');
      await send(async () => undefined);
    });
    await expect(failing).rejects.toThrow('broken');
    expect(await cutSeries('donations')).toMatchObject({ total: 3, settled: 1, stored: 1, next: '3행', sent: false });
    forgetCutSeries('donations');
    expect(await cutSeries('donations')).toBeNull();
  });

  it('names no cut series of a screen while its series runs in this page, and keeps other screens\' records', async () => {
    localStorage.setItem(SERIES_RECORD_KEY, JSON.stringify({ members: { ...importPlan('members', '교인.xlsx'), total: 9, settled: 4, stored: 4, next: '5행', sent: true } }));
    const { done, writes } = heldSeries(['a']);
    await vi.waitFor(() => expect(writes).toHaveLength(1));
    expect(await cutSeries('donations')).toBeNull();
    expect(await cutSeries('members')).toMatchObject({ next: '5행' });
    writes[0].answer();
    await done;
    await settle();
    expect(Object.keys(stored())).toEqual(['members']);
  });

  it('reads an unreadable record as none', async () => {
    localStorage.setItem(SERIES_RECORD_KEY, 'not json');
    expect(await cutSeries('donations')).toBeNull();
    localStorage.setItem(SERIES_RECORD_KEY, JSON.stringify({ donations: 'x' }));
    expect(await cutSeries('donations')).toBeNull();
  });
});

describe('cutSeriesText', () => {
  const record = (change: Partial<SeriesRecord>): SeriesRecord => ({
    ...PLAN,
    total: 60,
    settled: 23,
    stored: 23,
    next: '25행',
    sent: true,
    ...change,
  });
  it.each([
    [
      record({}),
      '지난 엑셀 불러오기가 끝나기 전에 끊겼습니다: 헌금.xlsx, 60행 중 23행 저장.\n25행부터는 저장되었는지 알 수 없습니다 (25행은 보내는 중이었습니다). 목록에서 25행을 확인한 뒤 나머지만 다시 하십시오.',
    ],
    [
      record({ settled: 25, stored: 22, next: '27행', sent: false }),
      '지난 엑셀 불러오기가 끝나기 전에 끊겼습니다: 헌금.xlsx, 60행 중 22행 저장, 3행 저장 안 됨.\n27행부터는 저장되었는지 알 수 없습니다. 목록에서 27행을 확인한 뒤 나머지만 다시 하십시오.',
    ],
    [
      record({ what: '전체 저장', source: '2024년 예산', unit: '개', total: 5, settled: 2, stored: 2, next: '기타', sent: true }),
      '지난 전체 저장이 끝나기 전에 끊겼습니다: 2024년 예산, 5개 중 2개 저장.\n기타부터는 저장되었는지 알 수 없습니다 (기타는 보내는 중이었습니다). 목록에서 기타를 확인한 뒤 나머지만 다시 하십시오.',
    ],
  ])('%j', (cut, text) => {
    expect(cutSeriesText(cut)).toBe(text);
  });
});
