// The period of a screen that loads on every change of its two date fields:
// the fields are filled from the data period on opening (unless they already
// hold a period, a stored one), and until then the screen waits for it.
import { useState } from 'react';
import type { DateRange } from '../../lib/dates';
import type { LoadKey } from '../../lib/useLoad';
import { rangeToLoad } from './rangeToLoad';
import { useOpeningPeriod } from './useOpeningPeriod';

/**
 * What to load for the fields: not known yet (`undefined`) until the opening
 * period has filled them, then their range, or null while a field holds no
 * complete day.
 */
export function useOpeningRange(
  startDate: string,
  endDate: string,
  setStartDate: (value: string) => void,
  setEndDate: (value: string) => void,
): LoadKey<DateRange> {
  const [opened, setOpened] = useState(() => Boolean(startDate && endDate));
  useOpeningPeriod((period) => {
    setStartDate(String(period.start_date ?? ''));
    setEndDate(String(period.end_date ?? ''));
    setOpened(true);
  }, !opened);
  return opened ? rangeToLoad(startDate, endDate) : undefined;
}
