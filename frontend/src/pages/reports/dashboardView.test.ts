import { describe, expect, it } from 'vitest';
import {
  CHART_COLORS,
  dashboardYears,
  isCurrentMonth,
  loadErrorText,
  sliceColor,
  sliceLabel,
  spendRatio,
  statCards,
} from './dashboardView';
import type { DashboardSummary } from '../../api/reports';

function summary(over: Partial<DashboardSummary> = {}): DashboardSummary {
  return {
    year: 2024,
    total_income: 0,
    total_expense: 0,
    balance: 0,
    donation_count: 0,
    expense_count: 0,
    month_income: 0,
    month_expense: 0,
    member_count: 0,
    monthly: [],
    recent_donations: [],
    top_accounts: [],
    ...over,
  };
}

describe('dashboard stat cards', () => {
  it('shows zeros on an empty book', () => {
    const cards = statCards(summary(), 3);
    expect(cards.map((c) => [c.title, c.value, c.sub, c.chip?.label])).toEqual([
      ['2024년 총 수입', '0원', '0원', '헌금 0건'],
      ['2024년 총 지출', '0원', '0원', '지출 0건'],
      ['잔 액', '0원', '지출률 0%', undefined],
      ['등록 교인', '0명', '3월 수입 0원', '3월 지출 0원'],
    ]);
  });

  it.each([
    [123_456_789, '1.2억원', '123,456,789원'],
    [35_000, '4만원', '35,000원'],
    [9_999, '9,999원', '9,999원'],
  ])('writes %d as %s with the full figure below', (amount, value, sub) => {
    const [income] = statCards(summary({ total_income: amount }), 1);
    expect([income.value, income.sub]).toEqual([value, sub]);
  });

  it('turns a negative balance red and writes it in full digits', () => {
    const cards = statCards(summary({ total_income: 100_000, total_expense: 1_334_567, balance: -1_234_567 }), 1);
    expect(cards[2]).toMatchObject({ value: '-1,234,567원', color: '#F44336', sub: '지출률 1335%' });
    expect(statCards(summary({ balance: 0 }), 1)[2].color).toBe('#2196F3');
  });

  it('takes the month of the clock for the member card, with short sums and the member count grouped', () => {
    const card = statCards(summary({ year: 2021, member_count: 1234, month_income: 2_500_000, month_expense: 80_000 }), 12)[3];
    expect(card).toMatchObject({ value: '1,234명', sub: '12월 수입 250만원', chip: { label: '12월 지출 8만원', color: '#FF9800' } });
  });

  it.each([
    [0, 500, 0],
    [1_000_000, 1_234_567, 123],
    [1_000, 4_995, 500],
    [3, 1, 33],
  ])('spend ratio of income %d and expense %d is %d%%', (income, expense, ratio) => {
    expect(spendRatio(income, expense)).toBe(ratio);
  });
});

describe('dashboard helpers', () => {
  it('offers the default year and the four before it, newest first', () => {
    expect(dashboardYears(2025)).toEqual([2025, 2024, 2023, 2022, 2021]);
  });

  it('colours slices in palette order, wrapping after seven', () => {
    expect([0, 6, 7, 8].map(sliceColor)).toEqual([CHART_COLORS[0], '#795548', '#4CAF50', '#2196F3']);
  });

  it.each([
    [0.05, ''],
    [0.0501, '5%'],
    [0.333, '33%'],
    [undefined, ''],
  ])('labels a slice of share %s with "%s"', (share, label) => {
    expect(sliceLabel(share)).toBe(label);
  });

  it('marks the current month only in the current year', () => {
    const now = new Date(2024, 6, 15);
    expect(isCurrentMonth(2024, 7, now)).toBe(true);
    expect(isCurrentMonth(2024, 6, now)).toBe(false);
    expect(isCurrentMonth(2023, 7, now)).toBe(false);
  });

  it('explains a failed load by its detail, else its message, else the general text', () => {
    expect(loadErrorText({ response: { data: { detail: 'no such table: donations' } }, message: 'x' })).toBe(
      'no such table: donations',
    );
    expect(loadErrorText(new Error('boom'))).toBe('boom');
    expect(loadErrorText(null)).toBe('데이터베이스 오류가 발생했습니다.');
    expect(loadErrorText({ response: { data: { detail: '' } } })).toBe('데이터베이스 오류가 발생했습니다.');
  });
});
