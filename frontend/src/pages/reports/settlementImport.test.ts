import { describe, expect, it } from 'vitest';
import { ApiError } from '../../lib/api';
import { importDay, importNotice, importSettlementRows, strippedAmount, type SettlementImportCalls } from './settlementImport';

const INCOME = [
  { id: 11, account_name: '감사헌금', level: 2 },
  { id: 12, account_name: '감사헌금', level: 3 },
  { id: 13, account_name: '십일조', level: 3 },
];
const EXPENSE = [{ id: 21, account_name: '관리비', level: 3 }];
const MEMBERS = [{ id: 7, name: '김교인' }];

/** Calls that answer the lists above and record each add under the path its book posts to. */
function fakeClient(refuse: (body: any) => string | null = () => null, listFailure?: string) {
  const posts: { path: string; body: any }[] = [];
  const list = async <T>(rows: T[]) => {
    if (listFailure) throw new ApiError(listFailure);
    return rows;
  };
  const add = (path: string) => async (body: Record<string, unknown>) => {
    const refusal = refuse(body);
    if (refusal) throw new ApiError(refusal);
    posts.push({ path, body });
  };
  const client: SettlementImportCalls = {
    members: () => list(MEMBERS),
    accounts: (type) => list(type === 'income' ? INCOME : EXPENSE),
    addDonation: add('/api/donations/'),
    addExpense: add('/api/expenses/'),
  };
  return { client, posts };
}

describe('importSettlementRows', () => {
  it('books offerings and expenses by the words of 구분, preferring 목 accounts', async () => {
    const { client, posts } = fakeClient();
    const result = await importSettlementRows(
      [
        { 구분: ' 헌금 ', 날짜: '2024-03-03', 계정: '감사헌금', 금액: '1,200원', 헌금자: ' 김교인 ', 예배구분: '주일예배' },
        { 구분: '지출 내역', 일자: '2024-03-04', '계정 과목': '관리비', 금액: 5000, 거래처: '한전 ', 설명: '전기료' },
        { 구분: '수입', 날짜: '2024-03-05', 계정: '십일조', 금액: 3000, '이름/거래처': '새신자' },
      ],
      client,
    );
    expect(result).toEqual({ ok: 3, failed: 0, failures: [] });
    expect(posts).toEqual([
      {
        path: '/api/donations/',
        body: {
          donation_date: '2024-03-03', member_id: 7, donor_name: '김교인', account_id: 12, amount: 1200,
          payment_method: 'cash', worship_service: '주일예배', memo: '',
        },
      },
      {
        path: '/api/expenses/',
        body: {
          expense_date: '2024-03-04', account_id: 21, amount: 5000, vendor_name: '한전 ', description: '전기료',
          payment_method: 'cash', memo: '',
        },
      },
      {
        path: '/api/donations/',
        body: {
          donation_date: '2024-03-05', member_id: null, donor_name: '새신자', account_id: 13, amount: 3000,
          payment_method: 'cash', worship_service: null, memo: '',
        },
      },
    ]);
  });

  it('reports each failing row and goes on with the rest', async () => {
    const { client, posts } = fakeClient((body) => (body.amount > 0 ? null : 'amount must be greater than 0'));
    const result = await importSettlementRows(
      [
        { 구분: '이체', 날짜: '2024-03-03', 계정: '십일조', 금액: 100 },
        { 구분: '수입', 계정: '십일조', 금액: 100 },
        { 구분: '수입', 날짜: '2024-03-03', 계정: '십일조', 금액: '12a' },
        { 구분: '지출', 날짜: '2024-03-03', 계정: '없는계정', 금액: 100 },
        { 구분: '헌금', 날짜: '2024-03-03', 계정: '없는계정', 금액: 100 },
        { 구분: '헌금', 날짜: '2024-03-03', 계정: '십일조', 금액: '' },
        { 구분: '헌금', 날짜: '2024-03-03', 계정: '십일조', 금액: 100 },
      ],
      client,
    );
    expect(result.ok).toBe(1);
    expect(result.failures).toEqual([
      '구분은 수입 또는 지출이어야 합니다.',
      '3행: 날짜, 계정, 금액을 확인하십시오.',
      '4행: 날짜, 계정, 금액을 확인하십시오.',
      '지출 계정 "없는계정"을 찾을 수 없습니다.',
      '수입 계정 "없는계정"을 찾을 수 없습니다.',
      '7행: amount must be greater than 0',
    ]);
    expect(posts).toHaveLength(1);
    const notice = importNotice(result);
    expect(notice.severity).toBe('warning');
    expect(notice.text.split('\n')).toEqual(['엑셀 불러오기 완료: 성공 1건, 실패 6건', ...result.failures.slice(0, 5)]);
  });

  it('sends nothing when a list cannot be loaded', async () => {
    const { client, posts } = fakeClient(undefined, 'database is locked');
    await expect(importSettlementRows([{ 구분: '수입', 날짜: '2024-01-01', 계정: '십일조', 금액: 1 }], client)).rejects.toThrow(
      'database is locked',
    );
    expect(posts).toEqual([]);
  });

  it('a clean import is a success notice without failure lines', () => {
    expect(importNotice({ ok: 2, failed: 0, failures: [] })).toEqual({
      severity: 'success',
      text: '엑셀 불러오기 완료: 성공 2건, 실패 0건',
    });
  });
});

describe('cell readers', () => {
  it.each([
    ['1,200원', 1200],
    [' 3 000 ', 3000],
    ['', 0],
    [undefined, 0],
    [2500.5, 2500.5],
  ])('amount %j reads as %d', (cell, value) => {
    expect(strippedAmount(cell)).toBe(value);
  });

  it('writes a date cell day number as YYYY-MM-DD and keeps texts', () => {
    expect(importDay(45352)).toBe('2024-03-01');
    expect(importDay(' 2024-03-01 ')).toBe('2024-03-01');
    expect(importDay('2024/03/01')).toBe('2024/03/01');
    expect(importDay(undefined)).toBe('');
  });
});
