// The budget screen's editing rules: plan and notes edits per account, which
// rows are changed, the year check and the labels of a row.
import { formatWholeWon } from '../../lib/format';
import type { BudgetRow, BudgetSaveRequest } from '../../api/budgets';

export interface BudgetEdit {
  plan: string;
  notes: string;
}

export type BudgetEdits = Record<number, BudgetEdit>;
export type TypeFilter = 'all' | 'income' | 'expense';

export const FILTER_LABELS: Record<TypeFilter, string> = { all: '전체', income: '수입', expense: '지출' };

/** Money of this screen: whole won; an empty or non-numeric value is 0원. */
export const formatWon = (value: unknown) => formatWholeWon(value);

/** A rate with one decimal and %; empty is 0. */
export function formatPercent(value: unknown): string {
  const n = Number(value ?? 0);
  return `${(Number.isFinite(n) ? n : 0).toFixed(1)}%`;
}

const amountOf = (value: unknown) => {
  const n = Number(value ?? 0);
  return Number.isFinite(n) ? n : 0;
};

/** The edits of freshly loaded rows: the plan as whole-number text, the notes as stored. */
export function editsFromRows(rows: readonly BudgetRow[]): BudgetEdits {
  const edits: BudgetEdits = {};
  for (const row of rows) {
    edits[row.account_id] = { plan: String(Math.round(amountOf(row.planned_amount))), notes: row.notes ?? '' };
  }
  return edits;
}

/** A plan field's text as a number; empty is 0. */
export function planNumber(text: string | undefined): number {
  if (text === undefined || text.trim() === '') return 0;
  const n = Number(text);
  return Number.isFinite(n) ? n : 0;
}

/** What a save says of a plan below 0, which it never sends. */
export const NEGATIVE_PLAN = '예산 금액은 0원 이상이어야 합니다.';

/**
 * The plans a save of `rows` sends for the year, one per row (an empty plan is
 * 0); null when any row's plan is below 0: such a press saves none of them.
 */
export function planSaves(rows: readonly BudgetRow[], edits: BudgetEdits, year: number): BudgetSaveRequest[] | null {
  const saves = rows.map((row) => ({
    account_id: row.account_id,
    budget_year: year,
    planned_amount: planNumber(edits[row.account_id]?.plan),
    notes: edits[row.account_id]?.notes ?? '',
  }));
  return saves.some((save) => save.planned_amount < 0) ? null : saves;
}

/** The rows (all of them, whatever the filter) whose edit differs from what was loaded. */
export function changedRows(rows: readonly BudgetRow[], edits: BudgetEdits): BudgetRow[] {
  return rows.filter((row) => {
    const edit = edits[row.account_id];
    if (!edit) return false;
    return planNumber(edit.plan) !== amountOf(row.planned_amount) || edit.notes !== (row.notes ?? '');
  });
}

/**
 * The edits once the overview of the same year has been loaded again: a row
 * whose edit differs from what it was made against (`loaded`) keeps it, unless
 * it is the edit that a save in between sent (`saved`); every other row starts
 * afresh from the reloaded figures.
 */
export function editsAfterReload(
  loaded: readonly BudgetRow[],
  edits: BudgetEdits,
  reloaded: readonly BudgetRow[],
  saved: BudgetEdits = {},
): BudgetEdits {
  const next = editsFromRows(reloaded);
  const unsaved = new Set(changedRows(loaded, edits).map((row) => row.account_id));
  for (const row of reloaded) {
    const edit = edits[row.account_id];
    const sent = saved[row.account_id];
    if (!edit || !unsaved.has(row.account_id)) continue;
    if (sent && sent.plan === edit.plan && sent.notes === edit.notes) continue;
    next[row.account_id] = edit;
  }
  return next;
}

/** The year text as a fiscal year: a whole number from 1900 to 2200, else null. */
export function parseBudgetYear(text: string): number | null {
  if (text.trim() === '') return null;
  const n = Number(text);
  return Number.isInteger(n) && n >= 1900 && n <= 2200 ? n : null;
}

export const typeLabel = (row: BudgetRow) => (row.account_type === 'income' ? '수입' : '지출');

export function varianceLabel(row: BudgetRow): { label: string; color: 'success' | 'error' } {
  const variance = amountOf(row.variance);
  if (row.account_type === 'income') {
    return variance >= 0 ? { label: '초과 달성', color: 'success' } : { label: '부족', color: 'error' };
  }
  return variance > 0 ? { label: '초과 지출', color: 'error' } : { label: '잔여', color: 'success' };
}

export function filterRows(rows: readonly BudgetRow[], filter: TypeFilter): BudgetRow[] {
  return filter === 'all' ? [...rows] : rows.filter((row) => (filter === 'income') === (row.account_type === 'income'));
}

/** A rate in percent with one decimal, halves away from zero; 0 against a plan of 0. */
export function executionRate(actual: number, planned: number): number {
  if (planned === 0) return 0;
  const tenths = (actual / planned) * 1000;
  return (Math.sign(tenths) * Math.round(Math.abs(tenths))) / 10;
}

/** The rows of the printed list, with unsaved plan and notes edits: 차이 and 집행률 follow the edited plan. */
export function budgetPrintRows(rows: readonly BudgetRow[], edits: BudgetEdits) {
  return rows.map((row) => {
    const planned = planNumber(edits[row.account_id]?.plan);
    const actual = amountOf(row.actual_amount);
    return {
      id: row.account_id,
      type: typeLabel(row),
      account_code: row.account_code ?? '',
      account_name: row.account_name ?? '',
      planned,
      actual,
      variance: Math.abs(actual - planned),
      rate: executionRate(actual, planned),
      notes: edits[row.account_id]?.notes ?? '',
    };
  });
}

/** The printed summary of all rows (whatever the filter), from the same edited plans as the printed rows. */
export function budgetPrintSummary(rows: readonly BudgetRow[], edits: BudgetEdits) {
  const totals = { income_budget: 0, income_actual: 0, expense_budget: 0, expense_actual: 0 };
  for (const row of rows) {
    const planned = planNumber(edits[row.account_id]?.plan);
    const actual = amountOf(row.actual_amount);
    if (row.account_type === 'income') {
      totals.income_budget += planned;
      totals.income_actual += actual;
    } else {
      totals.expense_budget += planned;
      totals.expense_actual += actual;
    }
  }
  return totals;
}
