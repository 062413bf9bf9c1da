import { describe, expect, it } from 'vitest';
import {
  accountTitle,
  listedAccounts,
  monthLabel,
  overlayReport,
  printMoney,
  recordCount,
  reportExportRows,
  reportPrintRows,
  reportYears,
} from './financialReportData';

const REPORT = overlayReport({
  total_income: 1500,
  total_expense: 700,
  balance: 800,
  donation_count: 3,
  expense_count: 2,
  monthly: [{ month: 3, year: 2024, name: '2024-03', label: '2024년 3월', income: 1500, expense: 700, balance: 800 }],
  accounts: [
    { account_code: '510101', account_name: '관리비', account_type: 'expense', amount: 700, count: 2 },
    { account_code: '510102', account_name: '비품', account_type: 'expense', amount: 0, count: 0 },
    { account_code: '110101', account_name: '십일조', account_type: 'income', amount: 1500, count: 2 },
    { account_code: '110102', account_name: '감사헌금', account_type: 'income', amount: 0, count: 1 },
  ],
});

describe('financial report figures', () => {
  it('lists only accounts with an amount or a count, in the reply order', () => {
    expect(listedAccounts(REPORT, 'income').map((row) => row.account_name)).toEqual(['십일조', '감사헌금']);
    expect(listedAccounts(REPORT, 'expense').map((row) => row.account_name)).toEqual(['관리비']);
    expect(recordCount(REPORT)).toBe(5);
  });

  it('labels months and accounts with their fallbacks', () => {
    expect(monthLabel({ label: '2024년 3월', name: '2024-03', month: 3 })).toBe('2024년 3월');
    expect(monthLabel({ name: '2024-03', month: 3 })).toBe('2024-03');
    expect(monthLabel({ month: 3 })).toBe('3월');
    expect(accountTitle({ account_code: null, account_name: '십일조' })).toBe('십일조');
    expect(accountTitle({ account_code: '110101', account_name: '십일조' })).toBe('110101 십일조');
  });

  it('an empty reply reads as the empty report', () => {
    const empty = overlayReport(null);
    expect(recordCount(empty)).toBe(0);
    expect(reportPrintRows(empty)).toEqual([]);
  });

  it('exports summary, months and accounts with empty separator rows', () => {
    const blank = { section: '', name: '', income: '', expense: '', balance: '', count: '' };
    expect(reportExportRows(REPORT)).toEqual([
      { section: '요약', name: '총계', income: 1500, expense: 700, balance: 800, count: 5 },
      blank,
      { section: '월별 집계', name: '2024년 3월', income: 1500, expense: 700, balance: 800, count: '' },
      blank,
      { ...blank, section: '수입 계정별', name: '110101 십일조', income: 1500, count: 2 },
      { ...blank, section: '수입 계정별', name: '110102 감사헌금', income: 0, count: 1 },
      blank,
      { ...blank, section: '지출 계정별', name: '510101 관리비', expense: 700, count: 2 },
    ]);
  });

  it('prints months and accounts without separators; empty money cells stay empty', () => {
    expect(reportPrintRows(REPORT).map((row) => [row.section, row.name])).toEqual([
      ['월별', '2024년 3월'],
      ['수입', '110101 십일조'],
      ['수입', '110102 감사헌금'],
      ['지출', '510101 관리비'],
    ]);
    expect(printMoney('')).toBe('');
    expect(printMoney(0)).toBe('0원');
    expect(printMoney(1234567)).toBe('1,234,567원');
  });

  it('offers seven years before the base to three after', () => {
    expect(reportYears(2024)).toEqual([2017, 2018, 2019, 2020, 2021, 2022, 2023, 2024, 2025, 2026, 2027]);
  });
});
