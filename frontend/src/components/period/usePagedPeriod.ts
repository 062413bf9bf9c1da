// The server-paged list of a screen that lists on "조회": the asked period
// (see useAskedPeriod), the page and its size, and the load of that page.
// Asking again for what is on screen loads it again.
import { useState } from 'react';
import type { DateRange } from '../../lib/dates';
import { sameKey, useLoad } from '../../lib/useLoad';
import { useAskedPeriod } from './useAskedPeriod';

/** What a page load is asked for: the period, the page and its size. */
export interface PageKey extends DateRange {
  page: number;
  rowsPerPage: number;
}

export function usePagedPeriod<T>(options: {
  startKey: string;
  endKey: string;
  firstRowsPerPage: number;
  readPage: (key: PageKey) => Promise<T>;
  empty: T;
  failureText: string;
}) {
  const period = useAskedPeriod(options.startKey, options.endKey);
  const [page, setPage] = useState(0);
  const [rowsPerPage, setRowsPerPage] = useState(options.firstRowsPerPage);
  const key: PageKey | undefined = period.asked && { ...period.asked, page, rowsPerPage };
  const listing = useLoad(key, options.readPage, options.empty, options.failureText);

  const askPage = (next: PageKey) => {
    if (sameKey<PageKey>(next, key)) void listing.reload();
    setPage(next.page);
    setRowsPerPage(next.rowsPerPage);
  };

  return {
    period,
    page,
    rowsPerPage,
    listing,
    /** "조회": the fields' period from its first page; answers the period asked for, or null when a field is empty. */
    search(): DateRange | null {
      const range = period.ask();
      if (range) askPage({ ...range, page: 0, rowsPerPage });
      return range;
    },
    changePage(next: number) {
      if (key) askPage({ ...key, page: next });
    },
    changeRowsPerPage(size: number) {
      if (key) askPage({ ...key, page: 0, rowsPerPage: size });
    },
  };
}
