// A series of writes sent from the page one after another (a workbook's rows,
// the budget's 전체 저장), run so that none is cut without a word:
//  - while a series runs, leaving the page (reload, Back) asks first through
//    the browser's `beforeunload`, and the window asks before it closes
//    (`selvaneMayClose`, below); declining leaves the series running;
//  - it tells how far it has come (`useSeriesProgress`);
//  - it keeps a record, written before each write is sent and after each one
//    is answered, and cleared at its end (in the program's window the window
//    keeps it beside the books, so that it lasts as their writes do; in a
//    browser, in its local storage, which keeps it only once it commits), so
//    that a series cut anyway (the program killed, the page gone, the question
//    accepted) is named on its screen at the next start: what it was, how many
//    items were stored and the first item not known to be stored.
import { useSyncExternalStore } from 'react';
import { inProgramWindow, invokeCommand } from './api';

/** The one local-storage key of the records, an object from screen to its cut series. */
export const SERIES_RECORD_KEY = 'selvane.writeSeries';

/** What a series writes, as its record and its notice name it. */
export interface SeriesPlan {
  /** The screen that runs it; each screen has one record. */
  screen: string;
  /** What the series is, e.g. "엑셀 불러오기" or "전체 저장". */
  what: string;
  /** What it writes from: the workbook's file name, or the saved year. */
  source: string;
  /** The unit its items are counted in, e.g. "행". */
  unit: string;
}

/** The series a workbook's import is on `screen`: the rows of the file named `file`. */
export function importPlan(screen: string, file: string): SeriesPlan {
  return { screen, what: '엑셀 불러오기', source: file, unit: '행' };
}

/** A series as its record keeps it: so far, and the first item not known to be stored. */
export interface SeriesRecord extends SeriesPlan {
  total: number;
  /** Items whose turn is over: stored, refused, or passed over without a write. */
  settled: number;
  /** Items whose write was answered as stored. */
  stored: number;
  /** The name of the first item not known to be stored, e.g. "25행"; empty once none is left. */
  next: string;
  /** The write of `next` was sent and its answer had not come. */
  sent: boolean;
}

/** How far the series that runs has come. */
export interface SeriesProgress {
  settled: number;
  total: number;
  unit: string;
}

/** The storage the records are kept in: the browser's local storage, or none where there is none. */
function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function readStoredRecords(): Record<string, SeriesRecord> {
  try {
    const parsed: unknown = JSON.parse(storage()?.getItem(SERIES_RECORD_KEY) ?? '{}');
    return asRecords(parsed);
  } catch {
    return {};
  }
}

const asRecords = (value: unknown): Record<string, SeriesRecord> =>
  value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, SeriesRecord>) : {};

/** Every screen's record, from where this page keeps them. */
async function readRecords(): Promise<Record<string, SeriesRecord>> {
  if (!inProgramWindow()) return readStoredRecords();
  try {
    return asRecords(await invokeCommand('write_series'));
  } catch {
    return {};
  }
}

/**
 * Keeps the screen's record (none: forgets it). In the window the program
 * keeps it beside the books and answers once it is on disk; a record it could
 * not keep is reported on the console and the series goes on.
 */
async function writeRecord(screen: string, record: SeriesRecord | null): Promise<void> {
  if (inProgramWindow()) {
    await invokeCommand('keep_write_series', { screen, record }).catch((error) =>
      console.error('작업 기록 실패:', error),
    );
    return;
  }
  const records = readStoredRecords();
  if (record) records[screen] = record;
  else delete records[screen];
  try {
    const store = storage();
    if (!store) return;
    if (Object.keys(records).length === 0) store.removeItem(SERIES_RECORD_KEY);
    else store.setItem(SERIES_RECORD_KEY, JSON.stringify(records));
  } catch {
    // A full or refused storage keeps no record; the series itself goes on.
  }
}

// The series running in this page, newest last, each with how far it has come.
const running: SeriesRecord[] = [];
const listeners = new Set<() => void>();
let progress: SeriesProgress | null = null;

function changed() {
  const newest = running[running.length - 1];
  progress = newest ? { settled: newest.settled, total: newest.total, unit: newest.unit } : null;
  for (const listener of listeners) listener();
}

// The page being left, where there is one.
const page = typeof window === 'undefined' ? null : window;

const holdPage = (event: BeforeUnloadEvent) => {
  event.preventDefault();
  // Older engines ask only when a text is set; none of them shows it.
  event.returnValue = '';
};

/** The question the window asks before it closes while a series runs. */
export function closeQuestion(): string {
  const newest = running[running.length - 1];
  if (!newest) return '';
  return (
    `${newest.what}${particle(newest.what, '이', '가')} 아직 끝나지 않았습니다 (${newest.settled} / ${newest.total}${newest.unit}).\n` +
    `지금 닫으면 나머지는 저장되지 않습니다. 그래도 닫으시겠습니까?`
  );
}

/**
 * Asked by the window before it closes: true lets it close. While a series
 * runs the user is asked, with the program's own question; declining keeps
 * the window, and the series goes on.
 */
export function mayClose(): boolean {
  return running.length === 0 || window.confirm(closeQuestion());
}

declare global {
  interface Window {
    selvaneMayClose?: () => boolean;
  }
}
if (page) page.selvaneMayClose = mayClose;

/** A write of the item whose turn it is; the record says it was sent before it goes, and stored once it is answered. */
export type SeriesSend = <R>(write: () => Promise<R>) => Promise<R>;

/**
 * Runs `step` for each item in order, one after another. A step sends its
 * item's write (at most one) through `send`, or none for an item it passes
 * over; a write that fails counts as not stored. `place` names an item as the
 * notice names it. While it runs, the page is held and the record kept; the
 * record goes when every item has had its turn. A step that throws ends the
 * series there: the record stays and names it.
 */
export async function runWriteSeries<T>(
  plan: SeriesPlan,
  items: readonly T[],
  place: (item: T, index: number) => string,
  step: (item: T, index: number, send: SeriesSend) => Promise<void>,
): Promise<void> {
  const record: SeriesRecord = { ...plan, total: items.length, settled: 0, stored: 0, next: '', sent: false };
  const keep = () => writeRecord(plan.screen, { ...record });
  if (running.length === 0) page?.addEventListener('beforeunload', holdPage);
  running.push(record);
  changed();
  let finished = false;
  try {
    // Kept at the start, before each write and after each answer: between those the record
    // may lag behind the items passed over without a write, which it then names as not stored.
    record.next = items.length > 0 ? place(items[0], 0) : '';
    await keep();
    for (const [index, item] of items.entries()) {
      const send: SeriesSend = async (write) => {
        Object.assign(record, { settled: index, next: place(item, index), sent: true });
        // The record that says this write was sent is kept before the write goes.
        await keep();
        const answer = await write();
        const after = index + 1;
        Object.assign(record, { settled: after, stored: record.stored + 1, sent: false });
        record.next = after < items.length ? place(items[after], after) : '';
        await keep();
        return answer;
      };
      await step(item, index, send);
      record.settled = index + 1;
      changed();
    }
    finished = true;
  } finally {
    running.splice(running.indexOf(record), 1);
    if (running.length === 0) page?.removeEventListener('beforeunload', holdPage);
    if (finished) void writeRecord(plan.screen, null);
    changed();
  }
}

/** The screen's series that was cut, if any; none while it runs in this page. */
export async function cutSeries(screen: string): Promise<SeriesRecord | null> {
  const record = (await readRecords())[screen];
  if (running.some((series) => series.screen === screen)) return null;
  return record && typeof record === 'object' && typeof record.total === 'number' ? record : null;
}

/** Forgets the screen's cut series, once the user has read of it. */
export function forgetCutSeries(screen: string) {
  if (!running.some((series) => series.screen === screen)) void writeRecord(screen, null);
}

/** The particle after `word`: `withFinal` after a syllable that ends in a consonant, else `withoutFinal`. */
function particle(word: string, withFinal: string, withoutFinal: string): string {
  const last = word.charCodeAt(word.length - 1);
  const hangul = last >= 0xac00 && last <= 0xd7a3;
  return hangul && (last - 0xac00) % 28 === 0 ? withoutFinal : withFinal;
}

/** What the screen says of a cut series: what it was, what was stored and where to go on from. */
export function cutSeriesText(record: SeriesRecord): string {
  const { what, source, unit, total, stored, settled, next, sent } = record;
  const refused = Math.max(0, settled - stored);
  let text = `지난 ${what}${particle(what, '이', '가')} 끝나기 전에 끊겼습니다: ${source}, ${total}${unit} 중 ${stored}${unit} 저장`;
  if (refused > 0) text += `, ${refused}${unit} 저장 안 됨`;
  text += '.';
  if (next) {
    text += `\n${next}부터는 저장되었는지 알 수 없습니다`;
    if (sent) text += ` (${next}${particle(next, '은', '는')} 보내는 중이었습니다)`;
    text += `. 목록에서 ${next}${particle(next, '을', '를')} 확인한 뒤 나머지만 다시 하십시오.`;
  }
  return text;
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** How far the newest running series has come, or null while none runs. */
export function useSeriesProgress(): SeriesProgress | null {
  return useSyncExternalStore(subscribe, () => progress);
}
