// The figures of the period summary: groups, totals and the one list of
// every offering and expense of the range.
import { groupByAccount, amountOf, type AccountGroup, type Books } from './summaryShared';

export type Transaction = {
  id: string;
  date: string;
  type: '수입' | '지출';
  account: string | null;
  description: string | null;
  amount: number;
};

export interface PeriodSummary {
  incomeGroups: AccountGroup[];
  expenseGroups: AccountGroup[];
  totalIncome: number;
  totalExpense: number;
  balance: number;
  transactions: Transaction[];
}

const dateText = (value: unknown) => (value === undefined || value === null ? '' : String(value));

/** Latest day first by the date texts; rows of one day keep their order (offerings before expenses). */
export function sortLatestFirst<T extends { date: string }>(rows: readonly T[]): T[] {
  return [...rows].sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
}

export function periodSummary({ donations, expenses }: Books): PeriodSummary {
  const incomeGroups = groupByAccount(donations);
  const expenseGroups = groupByAccount(expenses);
  const totalIncome = incomeGroups.reduce((total, group) => total + group.amount, 0);
  const totalExpense = expenseGroups.reduce((total, group) => total + group.amount, 0);
  const transactions: Transaction[] = [
    ...donations.map((row) => ({
      id: `income-${row.id}`,
      date: dateText(row.donation_date),
      type: '수입' as const,
      account: row.account_name ?? null,
      description: row.member_name ?? null,
      amount: amountOf(row),
    })),
    ...expenses.map((row) => ({
      id: `expense-${row.id}`,
      date: dateText(row.expense_date),
      type: '지출' as const,
      account: row.account_name ?? null,
      description: row.description ?? null,
      amount: amountOf(row),
    })),
  ];
  return {
    incomeGroups,
    expenseGroups,
    totalIncome,
    totalExpense,
    balance: totalIncome - totalExpense,
    transactions: sortLatestFirst(transactions),
  };
}

export const PERIOD_EXPORT_COLUMNS = [
  { id: 'date', label: '날짜' },
  { id: 'type', label: '구분' },
  { id: 'account', label: '관항목' },
  { id: 'description', label: '내역' },
  { id: 'amount', label: '금액' },
];
