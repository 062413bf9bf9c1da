import { describe, expect, it } from 'vitest';
import { periodSummary, sortLatestFirst } from './periodSummary';

const donation = (id: number, donation_date: string, account_name: string, amount: number, member_name = '홍길동') => ({
  id,
  donation_date,
  account_name,
  amount,
  member_name,
});
const expense = (id: number, expense_date: string, account_name: string, amount: number, description = '') => ({
  id,
  expense_date,
  account_name,
  amount,
  description,
});

describe('periodSummary', () => {
  it('gives zeros and empty lists without records', () => {
    expect(periodSummary({ donations: [], expenses: [] })).toEqual({
      incomeGroups: [],
      expenseGroups: [],
      totalIncome: 0,
      totalExpense: 0,
      balance: 0,
      transactions: [],
    });
  });

  it('lists every record newest first, an offering before an expense of the same day', () => {
    const summary = periodSummary({
      donations: [donation(7, '2024-03-01', '십일조', 50_000, '김철수'), donation(8, '2024-03-05', '감사헌금', 20_000)],
      expenses: [expense(3, '2024-03-05', '관리비', 30_000, '전기요금'), expense(4, '2024-02-28', '관리비', 10_000)],
    });
    expect(summary.transactions).toEqual([
      { id: 'income-8', date: '2024-03-05', type: '수입', account: '감사헌금', description: '홍길동', amount: 20_000 },
      { id: 'expense-3', date: '2024-03-05', type: '지출', account: '관리비', description: '전기요금', amount: 30_000 },
      { id: 'income-7', date: '2024-03-01', type: '수입', account: '십일조', description: '김철수', amount: 50_000 },
      { id: 'expense-4', date: '2024-02-28', type: '지출', account: '관리비', description: '', amount: 10_000 },
    ]);
    expect([summary.totalIncome, summary.totalExpense, summary.balance]).toEqual([70_000, 40_000, 30_000]);
    expect(summary.expenseGroups).toEqual([{ account_name: '관리비', amount: 40_000, count: 2 }]);
  });

  it('compares the date texts as they are, keeping rows of one text in order', () => {
    const rows = [
      { date: '2024-01-02', n: 1 },
      { date: '2024-01-02 10:00', n: 2 },
      { date: '2024-01-02', n: 3 },
    ];
    expect(sortLatestFirst(rows).map((r) => r.n)).toEqual([2, 1, 3]);
  });
});
