import { normalizeDateRange, type DateRange } from '../../shell/dates';

/**
 * The range two date fields hold, ready to load; null while one is empty,
 * and null when they were out of order or untrimmed: then the ordered days
 * are written back to the fields, and that change loads them.
 */
export function rangeToLoad(
  start: string,
  end: string,
  setStart: (value: string) => void,
  setEnd: (value: string) => void,
): DateRange | null {
  const range = normalizeDateRange(start, end);
  if (!range.startDate || !range.endDate) return null;
  if (range.startDate !== start || range.endDate !== end) {
    setStart(range.startDate);
    setEnd(range.endDate);
    return null;
  }
  return range;
}
