// The expense entry form: its fields as text, filled from a row, checked and
// turned into the body of POST or PUT /api/expenses/.
import { DEFAULT_PAYMENT_METHOD, entryDefaultDate, fieldText, isPositiveAmount, wholeAmount } from './entryShared';

export interface ExpenseRow {
  id: number;
  date?: string | null;
  expense_date?: string | null;
  vendor_name?: string | null;
  department?: string | null;
  description?: string | null;
  account_id?: number | null;
  account_name?: string | null;
  account_code?: string | null;
  item_name?: string | null;
  amount?: number | null;
  payment_method?: string | null;
  memo?: string | null;
}

export interface ExpenseForm {
  date: string;
  vendor_name: string;
  description: string;
  item_id: string;
  account_id: string;
  amount: string;
  payment_method: string;
  memo: string;
}

export interface ExpenseSaveBody {
  expense_date: string;
  vendor_name: string;
  description: string;
  account_id: number;
  amount: number;
  payment_method: string;
  memo: string;
}

/** The form of a new expense (no row) or of the row being changed. */
export function expenseFormFrom(row: ExpenseRow | null | undefined, now: Date = new Date()): ExpenseForm {
  if (!row) {
    return {
      date: entryDefaultDate(now),
      vendor_name: '',
      description: '',
      item_id: '',
      account_id: '',
      amount: '',
      payment_method: DEFAULT_PAYMENT_METHOD,
      memo: '',
    };
  }
  const account = fieldText(row.account_id);
  return {
    date: row.date || row.expense_date || '',
    vendor_name: row.vendor_name || row.department || '',
    description: fieldText(row.description),
    item_id: account,
    account_id: account,
    amount: fieldText(row.amount),
    payment_method: row.payment_method || DEFAULT_PAYMENT_METHOD,
    memo: fieldText(row.memo),
  };
}

/** The form's check, then the body; `error` is the text the dialog shows. */
export function expenseSaveBody(form: ExpenseForm): { error: string } | { body: ExpenseSaveBody } {
  if (!form.item_id) return { error: '지출 항목을 선택해주세요' };
  if (!isPositiveAmount(form.amount)) return { error: '금액을 입력해주세요' };
  return {
    body: {
      expense_date: form.date,
      vendor_name: form.vendor_name,
      description: form.description,
      account_id: Number.parseInt(form.item_id, 10),
      amount: wholeAmount(form.amount),
      payment_method: form.payment_method,
      memo: form.memo,
    },
  };
}
