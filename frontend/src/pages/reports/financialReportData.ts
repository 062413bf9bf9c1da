// The financial report screen's view of the period report: labels, the
// accounts worth listing, and the rows of its export and print.
import type { ExportColumn } from '../../components/excel/exportWorkbook';
import type { A4Column } from '../../components/print/A4PrintDocument';
import { formatWonOrZero } from '../../lib/format';
import type { PeriodAccountRow, PeriodMonth, PeriodReport } from '../../api/reports';

export const EMPTY_REPORT: PeriodReport = {
  total_income: 0,
  total_expense: 0,
  balance: 0,
  donation_count: 0,
  expense_count: 0,
  monthly: [],
  accounts: [],
};

/** The empty report overlaid with the reply, so that missing keys read as empty. */
export function overlayReport(reply: unknown): PeriodReport {
  return reply && typeof reply === 'object' ? { ...EMPTY_REPORT, ...(reply as object) } : { ...EMPTY_REPORT };
}

/** Money of this screen: a missing or zero value is 0원. */
export const formatWon = (value: number | null | undefined) => formatWonOrZero(value);

const present = (value: unknown) => value !== undefined && value !== null && value !== '';

export function monthLabel(month: PeriodMonth): string {
  if (present(month.label)) return String(month.label);
  if (present(month.name)) return String(month.name);
  return `${month.month}월`;
}

const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** The accounts of one type with an amount or a count, in the reply's order. */
export function listedAccounts(report: PeriodReport, type: 'income' | 'expense'): PeriodAccountRow[] {
  const accounts = Array.isArray(report.accounts) ? report.accounts : [];
  return accounts.filter((row) => row.account_type === type && (num(row.amount) !== 0 || num(row.count) !== 0));
}

export const accountTitle = (row: PeriodAccountRow) => `${row.account_code ?? ''} ${row.account_name ?? ''}`.trim();

export const recordCount = (report: PeriodReport) => num(report.donation_count) + num(report.expense_count);

export const monthsOf = (report: PeriodReport) => (Array.isArray(report.monthly) ? report.monthly : []);

/** Eleven years around the base: seven before it to three after it. */
export const reportYears = (base: number) => Array.from({ length: 11 }, (_, k) => base - 7 + k);

export const REPORT_EXPORT_COLUMNS: readonly ExportColumn[] = [
  { id: 'section', label: '구분', excelWidth: 16 },
  { id: 'name', label: '항목', excelWidth: 32 },
  { id: 'income', label: '수입', format: 'currency', excelWidth: 16 },
  { id: 'expense', label: '지출', format: 'currency', excelWidth: 16 },
  { id: 'balance', label: '잔액', format: 'currency', excelWidth: 16 },
  { id: 'count', label: '건수', format: 'number', excelWidth: 10 },
];

type Cells = Record<'section' | 'name' | 'income' | 'expense' | 'balance' | 'count', unknown>;
const EMPTY_ROW: Cells = { section: '', name: '', income: '', expense: '', balance: '', count: '' };

export function reportExportRows(report: PeriodReport): Cells[] {
  return [
    {
      section: '요약',
      name: '총계',
      income: report.total_income,
      expense: report.total_expense,
      balance: report.balance,
      count: recordCount(report),
    },
    { ...EMPTY_ROW },
    ...monthsOf(report).map((m) => ({
      section: '월별 집계',
      name: monthLabel(m),
      income: m.income ?? 0,
      expense: m.expense ?? 0,
      balance: m.balance ?? 0,
      count: '',
    })),
    { ...EMPTY_ROW },
    ...listedAccounts(report, 'income').map((row) => ({
      ...EMPTY_ROW,
      section: '수입 계정별',
      name: accountTitle(row),
      income: row.amount ?? 0,
      count: row.count ?? 0,
    })),
    { ...EMPTY_ROW },
    ...listedAccounts(report, 'expense').map((row) => ({
      ...EMPTY_ROW,
      section: '지출 계정별',
      name: accountTitle(row),
      expense: row.amount ?? 0,
      count: row.count ?? 0,
    })),
  ];
}

export const REPORT_PRINT_COLUMNS: readonly A4Column[] = REPORT_EXPORT_COLUMNS.map((column) => ({
  id: column.id,
  label: String(column.label),
}));

export function reportPrintRows(report: PeriodReport): Cells[] {
  return [
    ...monthsOf(report).map((m) => ({
      section: '월별',
      name: monthLabel(m),
      income: m.income,
      expense: m.expense,
      balance: m.balance,
      count: '',
    })),
    ...listedAccounts(report, 'income').map((row) => ({
      ...EMPTY_ROW,
      section: '수입',
      name: accountTitle(row),
      income: row.amount,
      count: row.count,
    })),
    ...listedAccounts(report, 'expense').map((row) => ({
      ...EMPTY_ROW,
      section: '지출',
      name: accountTitle(row),
      expense: row.amount,
      count: row.count,
    })),
  ];
}

/** A printed money cell: empty stays empty. */
export const printMoney = (value: unknown) => (present(value) ? formatWon(Number(value)) : '');
