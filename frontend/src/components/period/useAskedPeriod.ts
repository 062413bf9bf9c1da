// The period of a screen that lists on "조회": the two date fields, kept in
// session storage, and the period last asked for, which is what the screen
// loads. Editing a field asks for nothing; the stored period is asked for on
// opening, or, when none is stored, the data period.
import { useState } from 'react';
import { normalizeDateRange, type DateRange } from '../../lib/dates';
import { useSessionState } from '../../lib/useSessionState';
import { useOpeningPeriod } from './useOpeningPeriod';

/** Both days trimmed and in order; null when either is empty. */
function wholeRange(start: string, end: string): DateRange | null {
  const range = normalizeDateRange(start, end);
  return range.startDate && range.endDate ? range : null;
}

export function useAskedPeriod(startKey: string, endKey: string) {
  const [startDate, setStartDate] = useSessionState(startKey, '');
  const [endDate, setEndDate] = useSessionState(endKey, '');
  // Not known until the data period has answered, when no period is stored.
  const [asked, setAsked] = useState<DateRange | undefined>(() => wholeRange(startDate, endDate) ?? undefined);

  const put = (range: DateRange) => {
    setStartDate(range.startDate);
    setEndDate(range.endDate);
    setAsked(range);
  };

  useOpeningPeriod((period) => {
    const range = wholeRange(period.start_date, period.end_date);
    if (range) put(range);
  }, asked === undefined);

  /** Asks for the fields' period, written back in order; answers it, or null when a field is empty. */
  const ask = (): DateRange | null => {
    const range = wholeRange(startDate, endDate);
    if (range) put(range);
    return range;
  };

  return { startDate, endDate, setStartDate, setEndDate, asked, ask };
}
