import { describe, expect, it } from 'vitest';
import type { JournalEntryRow } from '../../api/journal';
import type { DateRange } from '../../lib/dates';
import { listJournalPeriod, listingNotice, nextDay } from './journalListing';

const entry = (id: number, day: string): JournalEntryRow => ({
  id,
  entry_date: day,
  entry_number: `${day.replace(/-/g, '')}-${String(id).padStart(4, '0')}`,
  description: `분개 ${id}`,
  total_amount: 1000,
  entry_type: 'manual',
  is_approved: 0,
});

/** The list route over `book`: the range's entries by day, then id, newest first, at most `limit`; records each request. */
function routeOver(book: JournalEntryRow[]) {
  const asked: { range: DateRange; limit: number }[] = [];
  const read = async (range: DateRange, limit: number) => {
    asked.push({ range, limit });
    return book
      .filter((row) => row.entry_date >= range.startDate && row.entry_date <= range.endDate)
      .sort((a, b) => b.entry_date.localeCompare(a.entry_date) || b.id - a.id)
      .slice(0, limit);
  };
  return { read, asked };
}

const YEAR = { startDate: '2026-01-01', endDate: '2026-12-31' };
const two = (n: number) => String(n).padStart(2, '0');
/** `n` entries spread over the year, several a day, ids in no day order. */
const yearOf = (n: number) => Array.from({ length: n }, (_, k) => entry(1 + ((k * 7919) % n), `2026-${two(1 + (k % 12))}-${two(1 + (k % 28))}`));
const ids = (rows: JournalEntryRow[]) => rows.map((row) => row.id).sort((a, b) => a - b);

/** A listing that stays wanted to its end. */
async function listWhole(...args: Parameters<typeof listJournalPeriod>) {
  const listing = await listJournalPeriod(...args);
  if (!listing) throw new Error('a wanted listing was dropped');
  return listing;
}

describe('journal listing of a period', () => {
  it('lists every entry once, whatever the page size, and asks again from the oldest day of each full page', async () => {
    const book = yearOf(600);
    for (const [page, requests] of [
      [5000, 1],
      [600, 2],
      [250, 3],
      [40, 15],
    ] as const) {
      const { read, asked } = routeOver(book);
      const listing = await listWhole(YEAR, read, { page, most: 20000 });
      expect(listing.complete).toBe(true);
      expect(listing.days).toEqual(YEAR);
      expect(ids(listing.entries)).toEqual(ids(book));
      expect(asked.length, `page ${page}`).toBeGreaterThanOrEqual(requests);
      // Each request after the first ends on the oldest day of the page before it.
      expect(asked.every(({ range, limit }) => range.startDate === YEAR.startDate && limit === page)).toBe(true);
      expect(listingNotice(listing)).toBe('');
    }
  });

  it('keeps the entries of a day cut by the page whole, and the list newest first', async () => {
    const book = [entry(1, '2026-03-01'), entry(2, '2026-03-02'), entry(3, '2026-03-02'), entry(4, '2026-03-02'), entry(5, '2026-03-03')];
    const { read, asked } = routeOver(book);
    const listing = await listWhole(YEAR, read, { page: 4, most: 100 });
    expect(listing.entries.map((row) => row.id)).toEqual([5, 4, 3, 2, 1]);
    expect(asked.map(({ range }) => range.endDate)).toEqual(['2026-12-31', '2026-03-02', '2026-03-01']);
    expect(listing.complete).toBe(true);
  });

  it('lists nothing for an empty period in one request', async () => {
    const { read, asked } = routeOver([]);
    expect(await listWhole(YEAR, read, { page: 5000, most: 20000 })).toEqual({ entries: [], days: YEAR, complete: true });
    expect(asked.length).toBe(1);
  });

  it('stops at the newest whole days when the entries outrun the most it lists, and says which days they are', async () => {
    const book = yearOf(600);
    const { read } = routeOver(book);
    const listing = await listWhole(YEAR, read, { page: 100, most: 250 });
    expect(listing.complete).toBe(false);
    const from = listing.days.startDate;
    expect(listing.days.endDate).toBe(YEAR.endDate);
    // Every entry of the named days, and none before them.
    expect(ids(listing.entries)).toEqual(ids(book.filter((row) => row.entry_date >= from)));
    expect(listing.entries.length).toBeGreaterThanOrEqual(200);
    expect(listingNotice(listing)).toBe(
      `분개가 많아 ${from} ~ 2026-12-31의 최근 ${listing.entries.length}건만 표시합니다. 그 이전 분개는 기간을 나누어 조회하십시오.`,
    );
  });

  it('never asks forever when one day fills a page: it lists that day\'s newest entries and names the day', async () => {
    const crowded = Array.from({ length: 12 }, (_, k) => entry(k + 1, '2026-05-05'));
    for (const [book, days] of [
      // The newest day is the crowded one: nothing whole is left, so its newest entries are listed.
      [crowded, { startDate: '2026-05-05', endDate: '2026-05-05' }],
      // A later day is whole: it alone is listed.
      [[...crowded, entry(20, '2026-06-01')], { startDate: '2026-05-06', endDate: '2026-12-31' }],
    ] as const) {
      const { read, asked } = routeOver([...book]);
      const listing = await listWhole(YEAR, read, { page: 5, most: 1000 });
      expect(asked.length).toBeLessThanOrEqual(3);
      expect(listing.complete).toBe(false);
      expect(listing.days).toEqual(days);
      expect(listing.entries.length).toBe(book.length > 12 ? 1 : 5);
      expect(listingNotice(listing)).toContain(`${days.startDate} ~ ${days.endDate}의 최근`);
    }
  });

  it('asks for no page after the one during which the listing stopped being wanted', async () => {
    const { read, asked } = routeOver(yearOf(600));
    let wanted = true;
    const reading = listJournalPeriod(YEAR, async (range, limit) => {
      const page = await read(range, limit);
      wanted = asked.length < 2;
      return page;
    }, { page: 100, most: 20000 }, () => wanted);
    expect(await reading).toBeNull();
    expect(asked.length).toBe(2);
  });

  it('counts days across months and years', () => {
    expect(['2026-02-28', '2024-02-28', '2025-12-31', '2026-06-30'].map(nextDay)).toEqual([
      '2026-03-01',
      '2024-02-29',
      '2026-01-01',
      '2026-07-01',
    ]);
  });
});
