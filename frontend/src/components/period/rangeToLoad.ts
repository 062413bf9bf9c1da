import { normalizeDateRange, type DateRange } from '../../lib/dates';

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

/**
 * Whether a date field holds a whole calendar day: YYYY-MM-DD of a real date
 * whose year has four significant digits. While a year is typed digit by digit
 * the field reads 0002-…, 0020-…, 0202-…: none of them is a day to load.
 */
export function isCompleteDay(value: string): boolean {
  const match = DAY.exec(value);
  if (!match) return false;
  const [year, month, day] = match.slice(1).map(Number);
  if (year < 1000 || month < 1 || month > 12 || day < 1) return false;
  return day <= new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/**
 * The range two date fields hold, ready to load: both days trimmed and put in
 * order for the request only (the fields keep what the user typed, so nothing
 * moves under the cursor); null while either field holds no complete day.
 */
export function rangeToLoad(start: string, end: string): DateRange | null {
  const range = normalizeDateRange(start, end);
  if (!isCompleteDay(range.startDate) || !isCompleteDay(range.endDate)) return null;
  return range;
}
