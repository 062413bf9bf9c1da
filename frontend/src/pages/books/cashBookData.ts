// Columns, cell texts and fixed texts of the cash book screen.
import type { DataTableColumn } from '../../components/DataTable';
import type { A4Column } from '../../components/print/A4PrintDocument';
import type { ExportColumn } from '../../components/excel/exportWorkbook';
import { formatWon } from '../../lib/format';
import type { CashSummary } from '../../api/cashbook';

export const EMPTY_CASH_SUMMARY: CashSummary = { total_income: 0, total_expense: 0, net_change: 0, current_balance: 0 };

export const CASH_BOOK_ROWS_PER_PAGE = 50;
export const CASH_BOOK_PRINT_ROWS = 25;

export const CASH_BOOK_READ_ONLY =
  '현금출납부는 조회 전용입니다.\n데이터는 헌금관리, 지출관리에서 등록하면 자동으로 반영됩니다.';

const amountOrDash = (value: unknown) => (Number(value) > 0 ? formatWon(Number(value)) : '-');
const textOrDash = (value: unknown) => (value === null || value === undefined || value === '' ? '-' : String(value));

export const CASH_BOOK_FORMATTERS = {
  income_amount: amountOrDash,
  expense_amount: amountOrDash,
  balance: (value: unknown) => formatWon(Number(value) || 0),
  reference_type: textOrDash,
  memo: textOrDash,
};

export const CASH_BOOK_COLUMNS: DataTableColumn[] = [
  { id: 'transaction_date', label: '날짜', align: 'center' },
  { id: 'description', label: '적요', breakWords: true },
  { id: 'income_amount', label: '수입', align: 'right' },
  { id: 'expense_amount', label: '지출', align: 'right' },
  { id: 'balance', label: '잔액', align: 'right' },
  { id: 'reference_type', label: '참조', align: 'center' },
  { id: 'memo', label: '메모', breakWords: true },
];

export const CASH_BOOK_PRINT_COLUMNS: A4Column[] = [
  { id: 'transaction_date', label: '날짜', align: 'center', width: '14%' },
  { id: 'description', label: '적요', width: '28%' },
  { id: 'income_amount', label: '수입', align: 'right', width: '15%' },
  { id: 'expense_amount', label: '지출', align: 'right', width: '15%' },
  { id: 'balance', label: '잔액', align: 'right', width: '15%' },
  { id: 'memo', label: '메모', width: '13%' },
];

export const CASH_BOOK_EXPORT_COLUMNS: ExportColumn[] = [
  { id: 'transaction_date', label: '날짜' },
  { id: 'description', label: '적요' },
  { id: 'income_amount', label: '수입', format: 'currency' },
  { id: 'expense_amount', label: '지출', format: 'currency' },
  { id: 'balance', label: '잔액', format: 'currency' },
  { id: 'memo', label: '메모' },
];

/** The count reply's `count`, 0 when it is missing or not a number. */
export function countOf(reply: unknown): number {
  const count = Number((reply as { count?: unknown } | null)?.count);
  return Number.isFinite(count) ? count : 0;
}

/** The four cards from a summary reply; missing values count 0. */
export function cashSummaryOf(reply: unknown): CashSummary {
  const data = (reply ?? {}) as Record<string, unknown>;
  const num = (key: keyof CashSummary) => Number(data[key]) || 0;
  return {
    total_income: num('total_income'),
    total_expense: num('total_expense'),
    net_change: num('net_change'),
    current_balance: num('current_balance'),
  };
}
