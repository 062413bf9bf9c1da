// Reports: the dashboard of a year, the period report and the opening balance.
import { ApiClient } from '../lib/api';

/** One month of the dashboard's chart. */
export interface DashboardMonth {
  month: number;
  label: string;
  income: number;
  expense: number;
  balance: number;
}

/** One of the latest offerings the dashboard lists. */
export interface RecentDonation {
  date: string | null;
  donor_name: string;
  amount: number;
}

/** An income account among the year's largest. */
export interface TopAccount {
  name: string;
  amount: number;
}

/** The dashboard reply of a year. */
export interface DashboardSummary {
  year: number;
  total_income: number;
  total_expense: number;
  balance: number;
  donation_count: number;
  expense_count: number;
  month_income: number;
  month_expense: number;
  member_count: number;
  monthly: DashboardMonth[];
  recent_donations: RecentDonation[];
  top_accounts: TopAccount[];
}

/** One month of the period report. */
export interface PeriodMonth {
  month?: number;
  year?: number;
  name?: string;
  label?: string;
  income?: number;
  expense?: number;
  balance?: number;
}

/** One account's sum in the period report. */
export interface PeriodAccountRow {
  account_code?: string | null;
  account_name?: string | null;
  level?: number;
  account_type?: string;
  amount?: number;
  count?: number;
}

/** The period report reply. */
export interface PeriodReport {
  start_date?: string;
  end_date?: string;
  total_income: number;
  total_expense: number;
  balance: number;
  donation_count: number;
  expense_count: number;
  monthly: PeriodMonth[];
  accounts: PeriodAccountRow[];
  [key: string]: unknown;
}

export async function fetchDashboard(year: number): Promise<DashboardSummary> {
  return (await ApiClient.get<DashboardSummary>('/api/reports/dashboard', { params: { year } })).data;
}

export async function fetchPeriodReport(params: { start_date: string; end_date: string }): Promise<PeriodReport> {
  return (await ApiClient.get<PeriodReport>('/api/reports/period', { params })).data;
}

/** The cash balance before the day. */
export async function openingBalance(date: string): Promise<{ opening_balance?: number }> {
  return (await ApiClient.get<{ opening_balance?: number }>('/api/reports/opening-balance', { params: { date } })).data;
}
