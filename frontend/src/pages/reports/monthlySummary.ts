// The twelve months of one year, each from its own two requests.
import { MONTH_NAMES, fetchBooks, monthRange, sumAmounts } from './summaryShared';

export interface MonthRecord {
  month: number;
  name: string;
  income: number;
  expense: number;
  balance: number;
}

/** The recommended year and the two before and after it, oldest first. */
export function yearChoices(recommended: number): number[] {
  return [-2, -1, 0, 1, 2].map((offset) => recommended + offset);
}

/** Offerings then expenses of each month in turn; rejects when any request fails. */
export async function loadMonths(year: number): Promise<MonthRecord[]> {
  const months: MonthRecord[] = [];
  for (let month = 1; month <= 12; month += 1) {
    const { startDate, endDate } = monthRange(year, month);
    const books = await fetchBooks(startDate, endDate);
    const income = sumAmounts(books.donations);
    const expense = sumAmounts(books.expenses);
    months.push({ month, name: MONTH_NAMES[month - 1], income, expense, balance: income - expense });
  }
  return months;
}

export function yearTotals(months: readonly MonthRecord[]) {
  const income = sumAmounts(months.map((m) => ({ amount: m.income })));
  const expense = sumAmounts(months.map((m) => ({ amount: m.expense })));
  return { income, expense, balance: income - expense };
}

export const MONTHLY_EXPORT_COLUMNS = [{ id: '월', label: '월' }, { id: '수입', label: '수입' }, { id: '지출', label: '지출' }, { id: '순액', label: '순액' }];

export const monthlyExportRows = (months: readonly MonthRecord[]) =>
  months.map((m) => ({ 월: m.name, 수입: m.income, 지출: m.expense, 순액: m.balance }));

export const monthlyExportName = (year: number) => `${year}년_월간집계`;
