// The journal screen lists every entry of its period: the list route answers
// newest first (day, then id) and at most a page a request, so a full page is
// followed by one for the days up to its oldest day, whose entries the page
// may have cut. Should the entries outrun what the screen lists, the listing
// keeps the newest whole days and says which days they are. A listing whose
// period the user has left asks for no further page.
import type { DateRange } from '../../lib/dates';
import type { JournalEntryRow } from '../../api/journal';

/** One request of the list route: the entries of a range, newest first, at most `limit`. */
export type JournalPageReader = (range: DateRange, limit: number) => Promise<JournalEntryRow[]>;

export interface JournalListing {
  /** The listed entries, each once, newest first. */
  entries: JournalEntryRow[];
  /** The days whose every entry is listed (the whole period when `complete`). */
  days: DateRange;
  /** Whether the listing holds every entry of the period. */
  complete: boolean;
}

export interface ListingLimits {
  /** The most entries one request may ask for. */
  page: number;
  /** The most entries the screen lists; more are left to a narrower period. */
  most: number;
}

const dayOf = (entry: JournalEntryRow) => String(entry.entry_date ?? '').slice(0, 10);

/** The calendar day after a YYYY-MM-DD day. */
export function nextDay(day: string): string {
  const [year, month, date] = day.split('-').map(Number);
  return new Date(Date.UTC(year, month - 1, date + 1)).toISOString().slice(0, 10);
}

/**
 * Every entry of the period, or the newest whole days of it when they are more
 * than `limits.most`; null, with no further request, as soon as `wanted` says
 * after a page that the listing is no longer wanted.
 */
export async function listJournalPeriod(
  period: DateRange,
  readPage: JournalPageReader,
  limits: ListingLimits,
  wanted: () => boolean = () => true,
): Promise<JournalListing | null> {
  const byId = new Map<number, JournalEntryRow>();
  let end = period.endDate;
  for (;;) {
    const page = await readPage({ startDate: period.startDate, endDate: end }, limits.page);
    if (!wanted()) return null;
    for (const entry of page) if (!byId.has(entry.id)) byId.set(entry.id, entry);
    if (page.length < limits.page) return { entries: [...byId.values()], days: period, complete: true };
    // The page may have cut its oldest day: that day is asked again with the days before it.
    const oldest = page.reduce((day, entry) => (dayOf(entry) < day ? dayOf(entry) : day), end);
    // One day that fills a page by itself, or enough entries listed: stop at the whole days.
    if (oldest >= end || byId.size >= limits.most) return newestWholeDays([...byId.values()], oldest, period.endDate);
    end = oldest;
  }
}

/**
 * The entries of the days after `cut`, whose entries are all listed; when none
 * are left, the entries of that one day, which are its newest.
 */
function newestWholeDays(entries: JournalEntryRow[], cut: string, end: string): JournalListing {
  const whole = entries.filter((entry) => dayOf(entry) > cut);
  if (whole.length === 0) return { entries, days: { startDate: cut, endDate: cut }, complete: false };
  return { entries: whole, days: { startDate: nextDay(cut), endDate: end }, complete: false };
}

/** The line the screen and the print show when a listing leaves older entries out; empty when it is complete. */
export function listingNotice(listing: JournalListing): string {
  if (listing.complete) return '';
  const { startDate, endDate } = listing.days;
  return `분개가 많아 ${startDate} ~ ${endDate}의 최근 ${listing.entries.length.toLocaleString('ko-KR')}건만 표시합니다. 그 이전 분개는 기간을 나누어 조회하십시오.`;
}
