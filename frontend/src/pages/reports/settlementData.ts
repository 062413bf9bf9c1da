// Figures of the settlement (결산) screen: the period of a chosen month,
// quarter, half or year, the per-account groups and the closing balance,
// and the rows of its transaction export. Everything is computed here from
// the raw offering and expense lists.
import type { ExportColumn } from '../../components/excel/exportWorkbook';
import { ACCOUNT_CODE_COLUMN, MEMBER_CODE_COLUMN } from '../../components/excel/importLinks';
import { formatWonOrZero } from '../../lib/format';
import { sortNewestFirst } from '../../lib/sort';
import type { DonationRow } from '../../api/donations';
import type { ExpenseRow } from '../../api/expenses';

export type PeriodType = 'monthly' | 'quarterly' | 'half-yearly' | 'yearly';

export const PERIOD_TYPES: readonly { value: PeriodType; label: string }[] = [
  { value: 'monthly', label: '월간' },
  { value: 'quarterly', label: '분기' },
  { value: 'half-yearly', label: '반기' },
  { value: 'yearly', label: '연간' },
];

/** Money of this screen: a missing or zero value is 0원. */
export const formatWon = (value: number | null | undefined) => formatWonOrZero(value);

const pad = (n: number) => String(n).padStart(2, '0');
const lastDayOf = (year: number, month: number) => new Date(year, month, 0).getDate();

function monthSpan(year: number, first: number, last: number) {
  return { start: `${year}-${pad(first)}-01`, end: `${year}-${pad(last)}-${pad(lastDayOf(year, last))}` };
}

/** The first and last day (YYYY-MM-DD) of the chosen period. */
export function settlementPeriodRange(
  type: string,
  year: number,
  month: number,
  quarter: number,
  half: number,
): { start: string; end: string } {
  if (type === 'monthly') return monthSpan(year, month, month);
  if (type === 'quarterly') return monthSpan(year, 3 * (quarter - 1) + 1, 3 * (quarter - 1) + 3);
  if (type === 'half-yearly') return half === 1 ? monthSpan(year, 1, 6) : monthSpan(year, 7, 12);
  return { start: `${year}-01-01`, end: `${year}-12-31` };
}

/** The period as titles write it. */
export function periodLabel(type: string, year: number, month: number, quarter: number, half: number): string {
  if (type === 'monthly') return `${year}년 ${month}월`;
  if (type === 'quarterly') return `${year}년 ${quarter}분기`;
  if (type === 'half-yearly') return `${year}년 ${half === 1 ? '상반기' : '하반기'}`;
  return `${year}년`;
}

export const quarterOfMonth = (month: number) => Math.floor((month - 1) / 3) + 1;
export const halfOfMonth = (month: number) => (month <= 6 ? 1 : 2);

/** Nine years around the given one, oldest first: Y-5 to Y+3. */
export const yearOptions = (year: number) => Array.from({ length: 9 }, (_, k) => year - 5 + k);

export interface AccountGroup {
  name: string;
  amount: number;
  count: number;
}

export const UNCLASSIFIED = '미분류';

const amountOf = (row: { amount?: unknown }) => {
  const n = Number(row?.amount ?? 0);
  return Number.isFinite(n) ? n : 0;
};

/**
 * One group per account name (an empty name is 미분류), largest amount first;
 * equal amounts keep the order in which their names first occur.
 */
export function groupByAccount(rows: readonly { account_name?: unknown; amount?: unknown }[]): AccountGroup[] {
  const groups = new Map<string, AccountGroup>();
  for (const row of rows) {
    const raw = row?.account_name;
    const name = raw === undefined || raw === null || raw === '' ? UNCLASSIFIED : String(raw);
    const group = groups.get(name) ?? { name, amount: 0, count: 0 };
    group.amount += amountOf(row);
    group.count += 1;
    groups.set(name, group);
  }
  return [...groups.values()].sort((a, b) => b.amount - a.amount);
}

export interface SettlementSummary {
  openingBalance: number;
  totalIncome: number;
  totalExpense: number;
  closingBalance: number;
}

export const EMPTY_SUMMARY: SettlementSummary = { openingBalance: 0, totalIncome: 0, totalExpense: 0, closingBalance: 0 };

export interface SettlementFigures {
  summary: SettlementSummary;
  incomeGroups: AccountGroup[];
  expenseGroups: AccountGroup[];
  offerings: DonationRow[];
  expenses: ExpenseRow[];
}

const sum = (groups: readonly AccountGroup[]) => groups.reduce((total, g) => total + g.amount, 0);
export const countOf = (groups: readonly AccountGroup[]) => groups.reduce((total, g) => total + g.count, 0);

/** The statement of a period from its raw lists and the opening balance reply. */
export function settlementFigures(
  offeringList: readonly DonationRow[] | null | undefined,
  expenseList: readonly ExpenseRow[] | null | undefined,
  opening: { opening_balance?: unknown } | null | undefined,
): SettlementFigures {
  const offerings = sortNewestFirst(Array.isArray(offeringList) ? offeringList : [], 'date');
  const expenses = sortNewestFirst(Array.isArray(expenseList) ? expenseList : [], 'date');
  const incomeGroups = groupByAccount(offerings);
  const expenseGroups = groupByAccount(expenses);
  const totalIncome = sum(incomeGroups);
  const totalExpense = sum(expenseGroups);
  const openingValue = Number(opening?.opening_balance ?? 0);
  const openingBalance = Number.isFinite(openingValue) ? openingValue : 0;
  return {
    summary: { openingBalance, totalIncome, totalExpense, closingBalance: openingBalance + totalIncome - totalExpense },
    incomeGroups,
    expenseGroups,
    offerings,
    expenses,
  };
}

export const SETTLEMENT_EXPORT_COLUMNS: readonly ExportColumn[] = [
  { id: 'type', label: '구분', excelWidth: 10 },
  { id: 'date', label: '날짜', excelWidth: 14 },
  { id: 'account', label: '계정', excelWidth: 24 },
  { id: 'amount', label: '금액', format: 'currency', excelWidth: 16 },
  { id: 'name', label: '이름/거래처', excelWidth: 20 },
  { id: 'member_code', label: MEMBER_CODE_COLUMN, excelWidth: 12 },
  { id: 'description', label: '내역', excelWidth: 24 },
  { id: 'payment_method', label: '납입/지급방법', excelWidth: 16 },
  { id: 'memo', label: '메모', excelWidth: 24 },
  { id: 'account_code', label: ACCOUNT_CODE_COLUMN, excelWidth: 14 },
];

const present = (value: unknown) => value !== undefined && value !== null && value !== '';
const either = (first: unknown, second: unknown, fallback: unknown = '') =>
  present(first) ? first : present(second) ? second : fallback;

/**
 * Every offering, then every expense, as rows of the export (headers the import
 * reads back; the account's code beside its name finds the same account again).
 * An offering keeps its `member_id`, by which `withMemberCodes` writes its
 * member's code beside the name.
 */
export function settlementExportRows(
  offerings: readonly Partial<DonationRow>[],
  expenses: readonly Partial<ExpenseRow>[],
): Record<string, unknown>[] {
  return [
    ...offerings.map((row) => ({
      type: '수입',
      date: row.donation_date,
      account: row.account_name,
      amount: row.amount,
      name: either(row.donor_name, row.member_name),
      member_id: row.member_id ?? null,
      description: either(row.worship_service, undefined),
      payment_method: either(row.payment_method, undefined, 'cash'),
      memo: either(row.memo, undefined),
      account_code: row.account_code,
    })),
    ...expenses.map((row) => ({
      type: '지출',
      date: row.expense_date,
      account: row.account_name,
      amount: row.amount,
      name: either(row.vendor_name, row.department),
      description: either(row.description, undefined),
      payment_method: either(row.payment_method, undefined, 'cash'),
      memo: either(row.memo, undefined),
      account_code: row.account_code,
    })),
  ];
}
