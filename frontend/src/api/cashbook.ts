// The cash book: its rows of a period with their running balance, their count and sums.
import { ApiClient } from '../lib/api';
import { listOf } from './replies';

/** A cash-book row. */
export interface CashBookRow {
  [key: string]: unknown;
  id: number;
  transaction_date: string;
  transaction_type: string;
  description: string;
  income_amount: number;
  expense_amount: number;
  balance: number;
  reference_type: string | null;
  memo: string | null;
}

/** The sums of a period and the balance at its end. */
export interface CashSummary {
  total_income: number;
  total_expense: number;
  net_change: number;
  current_balance: number;
}

type Period = { start_date: string; end_date: string };

/** One page of a period's rows. */
export async function listCashBook(params: Period & { limit: number; offset: number }): Promise<CashBookRow[]> {
  return listOf<CashBookRow>(await ApiClient.get('/api/cashbook/', { params }));
}

/** The count reply of a period. */
export async function countCashBook(params: Period): Promise<unknown> {
  return (await ApiClient.get('/api/cashbook/count', { params })).data;
}

/** The summary reply of a period. */
export async function cashBookSummary(params: Period): Promise<unknown> {
  return (await ApiClient.get('/api/cashbook/summary', { params })).data;
}
