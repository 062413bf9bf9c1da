// Five calendar years side by side: sums, counts and the change against the
// year before.
import { fetchBooks, sumAmounts } from './summaryShared';

export interface YearRecord {
  year: number;
  income: number;
  expense: number;
  balance: number;
  incomeCount: number;
  expenseCount: number;
}

/** The current year and the four before it, oldest first. */
export function annualYears(current: number): number[] {
  return [4, 3, 2, 1, 0].map((back) => current - back);
}

/** All ten requests at once; rejects when any fails. */
export async function loadYears(years: readonly number[]): Promise<YearRecord[]> {
  return Promise.all(
    years.map(async (year) => {
      const { donations, expenses } = await fetchBooks(`${year}-01-01`, `${year}-12-31`);
      const income = sumAmounts(donations);
      const expense = sumAmounts(expenses);
      return {
        year,
        income,
        expense,
        balance: income - expense,
        incomeCount: donations.length,
        expenseCount: expenses.length,
      };
    }),
  );
}

/**
 * The change against last year in percent as shown, with its sign: one
 * decimal, and a plain 0 when last year's value is 0 (nothing to compare with).
 */
export function changeText(current: number, last: number): { text: string; up: boolean } {
  if (last === 0) return { text: '+0', up: true };
  const rounded = Math.round(((current - last) / last) * 100 * 10) / 10;
  const up = rounded >= 0;
  return { text: `${up ? '+' : ''}${(up ? Math.abs(rounded) : rounded).toFixed(1)}`, up };
}

/** A bar's label: the value in millions, no decimals, and M. */
export const millions = (value: number) => `${(value / 1_000_000).toFixed(0)}M`;

export const ANNUAL_EXPORT_COLUMNS = [
  { id: '연도', label: '연도' },
  { id: '수입', label: '수입' },
  { id: '지출', label: '지출' },
  { id: '순액', label: '순액' },
  { id: '수입건수', label: '수입건수' },
  { id: '지출건수', label: '지출건수' },
];

export const annualExportRows = (years: readonly YearRecord[]) =>
  years.map((y) => ({
    연도: `${y.year}년`,
    수입: y.income,
    지출: y.expense,
    순액: y.balance,
    수입건수: y.incomeCount,
    지출건수: y.expenseCount,
  }));

export const ANNUAL_EXPORT_NAME = '연간_집계';
