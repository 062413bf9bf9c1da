// Expenses: their rows and their saving.
import { ApiClient } from '../lib/api';
import { entryBook, type EntryRow } from './entries';
import { listOf } from './replies';

/** An expense as its lists send it; `department` repeats `vendor_name`. */
export interface ExpenseRow extends EntryRow {
  expense_date?: string | null;
  vendor_name?: string | null;
  department?: string | null;
  description?: string | null;
  [key: string]: unknown;
}

/** The body of an expense's registration or change. */
export type ExpenseSaveBody = {
  expense_date: string;
  vendor_name: string;
  description: string;
  account_id: number;
  amount: number;
  payment_method: string;
  memo: string;
};

export const EXPENSES = entryBook<ExpenseRow, ExpenseSaveBody>('/api/expenses/');

/** Every expense of a period (no paging). */
export async function expensesOf(params: { start_date: string; end_date: string }): Promise<ExpenseRow[]> {
  return listOf<ExpenseRow>(await ApiClient.get('/api/expenses/', { params }));
}
