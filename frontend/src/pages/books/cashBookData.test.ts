import { describe, expect, it } from 'vitest';
import { CASH_BOOK_FORMATTERS, cashSummaryOf, countOf } from './cashBookData';

describe('cash book cells', () => {
  it('shows a dash for an empty side and keeps the sign of the balance', () => {
    expect(CASH_BOOK_FORMATTERS.income_amount(0)).toBe('-');
    expect(CASH_BOOK_FORMATTERS.expense_amount(20000)).toBe('20,000원');
    expect(CASH_BOOK_FORMATTERS.balance(-15000)).toBe('-15,000원');
    expect(CASH_BOOK_FORMATTERS.reference_type('')).toBe('-');
    expect(CASH_BOOK_FORMATTERS.memo(null)).toBe('-');
    expect(CASH_BOOK_FORMATTERS.reference_type('expense')).toBe('expense');
  });

  it('reads the count and the summary with 0 for what is missing', () => {
    expect(countOf({ count: 120 })).toBe(120);
    expect(countOf({})).toBe(0);
    expect(countOf(null)).toBe(0);
    expect(cashSummaryOf({ total_income: 5, net_change: -3 })).toEqual({
      total_income: 5,
      total_expense: 0,
      net_change: -3,
      current_balance: 0,
    });
  });
});
