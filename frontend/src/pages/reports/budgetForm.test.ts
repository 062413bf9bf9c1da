import { describe, expect, it } from 'vitest';
import {
  budgetPrintRows,
  changedRows,
  editsFromRows,
  filterRows,
  formatPercent,
  formatWon,
  parseBudgetYear,
  varianceLabel,
  type BudgetRow,
} from './budgetForm';

const ROWS: BudgetRow[] = [
  { account_id: 1, account_type: 'expense', account_code: '510101', account_name: '관리비', budget_id: 9, planned_amount: 1200000.4, notes: '연간' },
  { account_id: 2, account_type: 'income', account_code: '110101', account_name: '십일조', budget_id: null, planned_amount: 0, notes: '' },
];

describe('year text', () => {
  it.each([
    ['2024', 2024],
    ['1900', 1900],
    ['2200', 2200],
    ['1899', null],
    ['2201', null],
    ['2024.5', null],
    ['', null],
    ['  ', null],
  ])('%j gives %j', (text, year) => {
    expect(parseBudgetYear(text)).toBe(year);
  });
});

describe('edits', () => {
  it('start from the loaded rows: the plan as whole-number text, a missing plan as 0', () => {
    expect(editsFromRows([...ROWS, { account_id: 3, planned_amount: null, notes: null }])).toEqual({
      1: { plan: '1200000', notes: '연간' },
      2: { plan: '0', notes: '' },
      3: { plan: '0', notes: '' },
    });
  });

  it('a row is changed when its plan number or its notes differ', () => {
    const rows: BudgetRow[] = [
      { account_id: 1, planned_amount: 1000, notes: 'a' },
      { account_id: 2, planned_amount: 0, notes: '' },
      { account_id: 3, planned_amount: 500, notes: '' },
      { account_id: 4, planned_amount: 500, notes: '' },
    ];
    const edits = {
      1: { plan: '1000', notes: 'a' },
      2: { plan: '', notes: '' },
      3: { plan: '500', notes: '메모' },
      4: { plan: '-1', notes: '' },
    };
    expect(changedRows(rows, edits).map((row) => row.account_id)).toEqual([3, 4]);
  });
});

describe('labels', () => {
  it.each([
    ['income', 0, '초과 달성', 'success'],
    ['income', -1, '부족', 'error'],
    ['expense', 1, '초과 지출', 'error'],
    ['expense', 0, '잔여', 'success'],
  ])('%s with variance %d reads %s', (account_type, variance, label, color) => {
    expect(varianceLabel({ account_id: 1, account_type, variance })).toEqual({ label, color });
  });

  it('formats whole won and one-decimal rates', () => {
    expect(formatWon(1234.6)).toBe('1,235원');
    expect(formatWon('abc')).toBe('0원');
    expect(formatWon(undefined)).toBe('0원');
    expect(formatPercent(6.25)).toBe('6.3%');
    expect(formatPercent(undefined)).toBe('0.0%');
    expect(formatPercent(150)).toBe('150.0%');
  });
});

describe('filter and print', () => {
  it('filters by type and prints unsaved edits', () => {
    expect(filterRows(ROWS, 'income').map((row) => row.account_id)).toEqual([2]);
    expect(filterRows(ROWS, 'expense').map((row) => row.account_id)).toEqual([1]);
    expect(filterRows(ROWS, 'all')).toHaveLength(2);
    const printed = budgetPrintRows([{ ...ROWS[0], actual_amount: 300, variance: -1199700 }], {
      1: { plan: '', notes: '수정됨' },
    });
    expect(printed).toEqual([
      { id: 1, type: '지출', account_code: '510101', account_name: '관리비', planned: 0, actual: 300, variance: 1199700, rate: undefined, notes: '수정됨' },
    ]);
  });
});
