import { describe, expect, it } from 'vitest';
import {
  groupByAccount,
  periodLabel,
  settlementExportRows,
  settlementFigures,
  settlementPeriodRange,
  yearOptions,
} from './settlementData';

describe('settlementPeriodRange', () => {
  it.each([
    ['yearly', 2024, 5, 2, 1, '2024-01-01', '2024-12-31'],
    ['monthly', 2024, 2, 1, 1, '2024-02-01', '2024-02-29'],
    ['monthly', 2023, 2, 1, 1, '2023-02-01', '2023-02-28'],
    ['monthly', 2025, 12, 4, 2, '2025-12-01', '2025-12-31'],
    ['quarterly', 2024, 1, 3, 1, '2024-07-01', '2024-09-30'],
    ['quarterly', 2024, 1, 1, 1, '2024-01-01', '2024-03-31'],
    ['half-yearly', 2024, 1, 1, 1, '2024-01-01', '2024-06-30'],
    ['half-yearly', 2024, 1, 1, 2, '2024-07-01', '2024-12-31'],
    ['anything else', 2021, 3, 1, 1, '2021-01-01', '2021-12-31'],
  ])('%s %i (m %i, q %i, h %i) runs %s to %s', (type, y, m, q, h, start, end) => {
    expect(settlementPeriodRange(type, y, m, q, h)).toEqual({ start, end });
  });

  it('labels each period type', () => {
    expect(periodLabel('monthly', 2024, 3, 1, 1)).toBe('2024년 3월');
    expect(periodLabel('quarterly', 2024, 3, 2, 1)).toBe('2024년 2분기');
    expect(periodLabel('half-yearly', 2024, 3, 1, 1)).toBe('2024년 상반기');
    expect(periodLabel('half-yearly', 2024, 8, 3, 2)).toBe('2024년 하반기');
    expect(periodLabel('yearly', 2024, 8, 3, 2)).toBe('2024년');
  });

  it('offers Y-5 to Y+3', () => {
    expect(yearOptions(2024)).toEqual([2019, 2020, 2021, 2022, 2023, 2024, 2025, 2026, 2027]);
  });
});

describe('groupByAccount', () => {
  it('merges equal names, counts an empty name as 미분류, orders by amount with ties in first-seen order', () => {
    const groups = groupByAccount([
      { account_name: '감사헌금', amount: 100 },
      { account_name: '', amount: 300 },
      { account_name: '십일조', amount: 500 },
      { account_name: '감사헌금', amount: 200 },
      { account_name: null, amount: undefined },
      { account_name: '주일헌금', amount: 300 },
    ]);
    expect(groups).toEqual([
      { name: '십일조', amount: 500, count: 1 },
      { name: '감사헌금', amount: 300, count: 2 },
      { name: '미분류', amount: 300, count: 2 },
      { name: '주일헌금', amount: 300, count: 1 },
    ]);
  });
});

describe('settlementFigures', () => {
  it('closes at opening + income - expense', () => {
    const figures = settlementFigures(
      [
        { id: 1, date: '2024-03-01', account_name: '십일조', amount: 200000 },
        { id: 2, date: '2024-05-01', account_name: '감사헌금', amount: 100000 },
      ],
      [{ id: 3, date: '2024-04-01', account_name: '관리비', amount: 450000 }],
      { opening_balance: 1000000 },
    );
    expect(figures.summary).toEqual({
      openingBalance: 1000000,
      totalIncome: 300000,
      totalExpense: 450000,
      closingBalance: 850000,
    });
    expect(figures.offerings.map((row) => row.id)).toEqual([2, 1]);
  });

  it('an empty period keeps the opening balance; a missing one is 0', () => {
    expect(settlementFigures([], [], { opening_balance: 5000 }).summary.closingBalance).toBe(5000);
    const empty = settlementFigures(null, undefined, {});
    expect(empty.summary).toEqual({ openingBalance: 0, totalIncome: 0, totalExpense: 0, closingBalance: 0 });
    expect(empty.incomeGroups).toEqual([]);
  });
});

describe('settlementExportRows', () => {
  it('writes offerings, then expenses, under the headers the import reads, each with its account code', () => {
    const rows = settlementExportRows(
      [
        { donation_date: '2024-03-03', account_name: '십일조', account_code: '110101', amount: 10000, donor_name: '', member_name: '김교인', member_id: 7, worship_service: '주일예배', payment_method: 'bank', memo: null },
      ],
      [{ expense_date: '2024-03-04', account_name: '관리비', account_code: '210101', amount: 5000, vendor_name: null, department: '관리부', description: '전기료', payment_method: null, memo: '3월' }],
    );
    expect(rows).toEqual([
      { type: '수입', date: '2024-03-03', account: '십일조', amount: 10000, name: '김교인', member_id: 7, description: '주일예배', payment_method: 'bank', memo: '', account_code: '110101' },
      { type: '지출', date: '2024-03-04', account: '관리비', amount: 5000, name: '관리부', description: '전기료', payment_method: 'cash', memo: '3월', account_code: '210101' },
    ]);
  });
});
