// Budgets: a year's plan against the actual figures per account, and their saving.
import { ApiClient } from '../lib/api';

/** One active leaf account's plan and actual figures of the year. */
export interface BudgetRow {
  account_id: number;
  account_code?: string | null;
  account_name?: string | null;
  account_type?: string | null;
  budget_id?: number | null;
  planned_amount?: number | null;
  actual_amount?: number | null;
  variance?: number | null;
  execution_rate?: number | null;
  notes?: string | null;
}

/** The year's totals and rates. */
export interface BudgetSummary {
  income_budget?: number;
  income_actual?: number;
  expense_budget?: number;
  expense_actual?: number;
  net_budget?: number;
  net_actual?: number;
  income_rate?: number;
  expense_rate?: number;
}

/** One month's plan and actual figures. */
export interface BudgetMonth {
  month: number;
  income_planned?: number;
  income_actual?: number;
  income_rate?: number;
  expense_planned?: number;
  expense_actual?: number;
  expense_rate?: number;
}

/** The budget reply of a year. */
export interface BudgetOverview {
  rows?: BudgetRow[];
  summary?: BudgetSummary;
  monthly?: BudgetMonth[];
}

/** The body that stores one account's plan of a year. */
export interface BudgetSaveRequest {
  account_id: number;
  budget_year: number;
  planned_amount: number;
  notes: string;
}

export async function fetchBudgets(year: number): Promise<BudgetOverview> {
  return (await ApiClient.get<BudgetOverview>('/api/budgets/', { params: { year } })).data;
}

/** Stores (adds or replaces) one account's plan. */
export async function saveBudget(body: BudgetSaveRequest): Promise<void> {
  await ApiClient.post('/api/budgets/', body);
}

export async function deleteBudget(id: number): Promise<void> {
  await ApiClient.delete(`/api/budgets/${id}`);
}
