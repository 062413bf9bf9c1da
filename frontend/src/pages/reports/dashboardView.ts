// The figures of the start screen computed from one dashboard reply.
import { formatNumber, formatShortWon } from '../../lib/format';
import { errorMessage, replyDetail } from '../../lib/errors';
import type { DashboardSummary } from '../../api/reports';

export const CHART_COLORS = ['#4CAF50', '#2196F3', '#FF9800', '#9C27B0', '#F44336', '#00BCD4', '#795548'];

export const sliceColor = (index: number) => CHART_COLORS[index % CHART_COLORS.length];

/** The default year and the four before it, newest first. */
export function dashboardYears(defaultYear: number): number[] {
  return [0, 1, 2, 3, 4].map((back) => defaultYear - back);
}

/** Expense as a whole percent of income; 0 without income. */
export function spendRatio(totalIncome: number, totalExpense: number): number {
  return totalIncome > 0 ? Math.round((totalExpense / totalIncome) * 100) : 0;
}

export interface StatCard {
  title: string;
  value: string;
  sub: string;
  color: string;
  chip?: { label: string; color: string };
}

/** The four cards; `month` is the month of the local clock, whatever year is chosen. */
export function statCards(summary: DashboardSummary, month: number): StatCard[] {
  const won = (value: number) => `${formatShortWon(value)}원`;
  return [
    {
      title: `${summary.year}년 총 수입`,
      value: won(summary.total_income),
      sub: `${formatNumber(summary.total_income)}원`,
      color: '#4CAF50',
      chip: { label: `헌금 ${summary.donation_count}건`, color: '#4CAF50' },
    },
    {
      title: `${summary.year}년 총 지출`,
      value: won(summary.total_expense),
      sub: `${formatNumber(summary.total_expense)}원`,
      color: '#F44336',
      chip: { label: `지출 ${summary.expense_count}건`, color: '#F44336' },
    },
    {
      title: '잔 액',
      value: won(summary.balance),
      sub: `지출률 ${spendRatio(summary.total_income, summary.total_expense)}%`,
      color: summary.balance >= 0 ? '#2196F3' : '#F44336',
    },
    {
      title: '등록 교인',
      value: `${formatNumber(summary.member_count)}명`,
      sub: `${month}월 수입 ${formatShortWon(summary.month_income)}원`,
      color: '#9C27B0',
      chip: { label: `${month}월 지출 ${formatShortWon(summary.month_expense)}원`, color: '#FF9800' },
    },
  ];
}

/** A slice's label: its share as a whole percent when above 5 %, else none. */
export function sliceLabel(percent: number | undefined): string {
  return percent !== undefined && percent > 0.05 ? `${Math.round(percent * 100)}%` : '';
}

/** The table row of the current month of the current year is marked. */
export function isCurrentMonth(chosenYear: number, month: number, now: Date = new Date()): boolean {
  return chosenYear === now.getFullYear() && month === now.getMonth() + 1;
}

/** The text shown for a failed load: the reply's detail, else the message, else the general text. */
export function loadErrorText(error: unknown): string {
  return replyDetail(error) || errorMessage(error) || '데이터베이스 오류가 발생했습니다.';
}
