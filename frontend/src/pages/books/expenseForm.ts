// The expense entry form: its fields as text, filled from a row, checked and
// turned into the body of POST or PUT /api/expenses/.
import { checkedSaveBody, newEntryFields, storedEntryFields, type EntryFormFields } from './entryForm';
import { textOf } from '../../lib/rows';
import type { ExpenseRow, ExpenseSaveBody } from '../../api/expenses';

export interface ExpenseForm extends EntryFormFields {
  vendor_name: string;
  description: string;
}

/** The form of a new expense (no row) or of the row being changed. */
export function expenseFormFrom(row: ExpenseRow | null | undefined, now: Date = new Date()): ExpenseForm {
  if (!row) return { ...newEntryFields(now), vendor_name: '', description: '' };
  return {
    ...storedEntryFields(row, row.date || row.expense_date || ''),
    vendor_name: row.vendor_name || row.department || '',
    description: textOf(row.description),
  };
}

/** The form's check, then the body; `error` is the text the dialog shows. */
export function expenseSaveBody(form: ExpenseForm): { error: string } | { body: ExpenseSaveBody } {
  return checkedSaveBody(form, '지출 항목을 선택해주세요', (f, { account_id, amount }) => ({
    expense_date: f.date,
    vendor_name: f.vendor_name,
    description: f.description,
    account_id,
    amount,
    payment_method: f.payment_method,
    memo: f.memo,
  }));
}
