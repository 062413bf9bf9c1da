import { describe, expect, it } from 'vitest';
import {
  budgetPrintRows,
  budgetPrintSummary,
  changedRows,
  editsAfterReload,
  executionRate,
  editsFromRows,
  filterRows,
  formatPercent,
  formatWon,
  parseBudgetYear,
  planSaves,
  varianceLabel,
} from './budgetForm';
import type { BudgetRow } from '../../api/budgets';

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

describe('the plans a save sends', () => {
  // Rows 1 and 2 had 3,000,000 and 0; what is typed over them, row by row.
  const rows: BudgetRow[] = [
    { account_id: 1, planned_amount: 3_000_000, notes: '' },
    { account_id: 2, planned_amount: 0, notes: '' },
  ];
  const plans = (edits: Record<number, { plan: string; notes: string }>) =>
    planSaves(rows, edits, 2026)?.map((save) => save.planned_amount) ?? null;

  it.each([
    ['a negative plan over a stored one refuses the whole press', { 1: { plan: '-5000', notes: '' }, 2: { plan: '700', notes: '' } }, null],
    ['a negative plan beside valid ones refuses them too', { 1: { plan: '100', notes: '' }, 2: { plan: '-1', notes: '메모' } }, null],
    ['a plan of 0 saves 0', { 1: { plan: '0', notes: '' }, 2: { plan: '0', notes: '' } }, [0, 0]],
    ['an empty plan saves 0', { 1: { plan: '', notes: '' }, 2: { plan: ' ', notes: '' } }, [0, 0]],
    ['a row without an edit saves 0', {}, [0, 0]],
    ['plans are sent as typed', { 1: { plan: '9999999999', notes: '' }, 2: { plan: '1500.5', notes: '' } }, [9_999_999_999, 1500.5]],
  ])('%s', (_, edits, expected) => {
    expect(plans(edits)).toEqual(expected);
  });

  it('sends each row with the year and its notes', () => {
    expect(planSaves(rows.slice(0, 1), { 1: { plan: '1200000', notes: '복사기' } }, 2025)).toEqual([
      { account_id: 1, budget_year: 2025, planned_amount: 1_200_000, notes: '복사기' },
    ]);
  });
});

describe('edits after a reload of the same year', () => {
  // Rows 5 and 6 had 1,000,000; 5,500,000 and 6,600,000 were typed; row 5 was saved.
  const loaded: BudgetRow[] = [5, 6, 7].map((id) => ({ account_id: id, planned_amount: 1_000_000, notes: '' }));
  const reloaded: BudgetRow[] = [
    { account_id: 5, planned_amount: 5_500_000, notes: '' },
    { account_id: 6, planned_amount: 1_000_000, notes: '' },
    { account_id: 7, planned_amount: 2_000_000, notes: '다른 창에서' },
    { account_id: 8, planned_amount: 300, notes: '' },
  ];
  const typed = { 5: { plan: '5500000', notes: '' }, 6: { plan: '6600000', notes: '' }, 7: { plan: '1000000', notes: '' } };

  it.each([
    ['the saved row takes the stored figure, a typed one is kept, an untouched one follows the books', typed, { 5: typed[5] },
      { 5: '5500000', 6: '6600000', 7: '2000000', 8: '300' }],
    ['a row typed again after its save was sent keeps the newer text', { ...typed, 5: { plan: '5600000', notes: '' } }, { 5: typed[5] },
      { 5: '5600000', 6: '6600000', 7: '2000000', 8: '300' }],
    ['a typed note alone keeps the row, with its plan', { ...typed, 7: { plan: '1000000', notes: '메모' } }, {},
      { 5: '5500000', 6: '6600000', 7: '1000000', 8: '300' }],
    ['saving every changed row leaves nothing typed', typed, typed, { 5: '5500000', 6: '1000000', 7: '2000000', 8: '300' }],
    ['a typed row whose account is gone is dropped', { 9: { plan: '1', notes: '' } }, {}, { 5: '5500000', 6: '1000000', 7: '2000000', 8: '300' }],
  ])('%s', (_, edits, saved, plans) => {
    const next = editsAfterReload([...loaded, { account_id: 9, planned_amount: 0 }], edits, reloaded, saved);
    expect(Object.fromEntries(Object.entries(next).map(([id, edit]) => [id, edit.plan]))).toEqual(plans);
  });

  it('marks the kept rows as changed against the reloaded figures', () => {
    const next = editsAfterReload(loaded, typed, reloaded, { 5: typed[5] });
    expect(changedRows(reloaded, next).map((row) => row.account_id)).toEqual([6]);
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
      { id: 1, type: '지출', account_code: '510101', account_name: '관리비', planned: 0, actual: 300, variance: 300, rate: 0, notes: '수정됨' },
    ]);
  });

  it('prints 예산, 차이, 집행률 and the summary from the same edited plan', () => {
    const rows: BudgetRow[] = [
      { ...ROWS[0], planned_amount: 100000, actual_amount: 30000, variance: -70000, execution_rate: 30 },
      { ...ROWS[1], planned_amount: 0, actual_amount: 1, variance: 1, execution_rate: 0 },
      { account_id: 3, account_type: 'expense', account_name: '도서비', planned_amount: 500, actual_amount: 0 },
    ];
    const edits = { 1: { plan: '40000', notes: '' }, 2: { plan: '16', notes: '' }, 3: { plan: '500', notes: '' } };
    expect(budgetPrintRows(rows, edits).map(({ planned, actual, variance, rate }) => [planned, actual, variance, rate])).toEqual([
      [40000, 30000, 10000, 75],
      [16, 1, 15, 6.3],
      [500, 0, 500, 0],
    ]);
    expect(budgetPrintSummary(rows, edits)).toEqual({
      income_budget: 16,
      income_actual: 1,
      expense_budget: 40500,
      expense_actual: 30000,
    });
  });
});

describe('execution rate', () => {
  it.each([
    [1, 16, 6.3],
    [1, 3, 33.3],
    [2, 3, 66.7],
    [150, 100, 150],
    [5, 0, 0],
    [-1, 16, -6.3],
  ])('%d of %d is %d %%', (actual, planned, rate) => {
    expect(executionRate(actual, planned)).toBe(rate);
  });
});
