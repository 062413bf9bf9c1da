import { describe, expect, it } from 'vitest';
import { importPlan } from '../../lib/writeSeries';
import { ApiError } from '../../lib/api';
import { buildExportWorkbook } from '../../components/excel/exportWorkbook';
import { readSheetRows } from '../../components/excel/readSheetRows';
import { withMemberCodes } from '../../components/excel/importLinks';
import { SETTLEMENT_EXPORT_COLUMNS, settlementExportRows } from './settlementData';
import {
  SETTLEMENT_IMPORT_COLUMNS,
  importDay,
  importNotice,
  importSettlementRows,
  strippedAmount,
  type SettlementImportCalls,
} from './settlementImport';

const PLAN = importPlan('test', 'test.xlsx');

// 기타 stands under 목적헌금 and 잡수입, and under 선교비 and 행정비; two members are named 김철수.
const INCOME = [
  { id: 12, account_code: '110301', account_name: '감사헌금', parent_id: null },
  { id: 13, account_code: '110101', account_name: '십일조', parent_id: null },
  { id: 14, account_code: '130000', account_name: '목적헌금', parent_id: null },
  { id: 15, account_code: '130100', account_name: '기타', parent_id: 14 },
  { id: 16, account_code: '140000', account_name: '잡수입', parent_id: null },
  { id: 17, account_code: '140100', account_name: '기타', parent_id: 16 },
];
const EXPENSE = [
  { id: 21, account_code: '210101', account_name: '관리비', parent_id: null },
  { id: 22, account_code: '220000', account_name: '선교비', parent_id: null },
  { id: 23, account_code: '220100', account_name: '기타', parent_id: 22 },
  { id: 24, account_code: '230000', account_name: '행정비', parent_id: null },
  { id: 25, account_code: '230100', account_name: '기타', parent_id: 24 },
];
const MEMBERS = [
  { id: 7, name: '김교인', member_code: 'M0007', phone: '' },
  { id: 8, name: '김철수', member_code: 'M0008', phone: '010-1111-2222' },
  { id: 9, name: '김철수', member_code: 'M0009', phone: '010-3333-4444' },
];
const NAMESAKES = (n: number) =>
  `행 ${n}: "김철수" 동명이인 2명 — 교인번호(교인번호 열) 또는 전화번호(전화번호 열)를 추가하면 정확히 연결됩니다. 이름만 저장합니다.`;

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
  it('books offerings and expenses by the words of 구분', async () => {
    const { client, posts } = fakeClient();
    const result = await importSettlementRows(PLAN, 
      [
        { 구분: ' 헌금 ', 날짜: '2024-03-03', 계정: '감사헌금', 금액: '1,200원', 헌금자: ' 김교인 ', 예배구분: '주일예배' },
        { 구분: '지출 내역', 일자: '2024-03-04', '계정 과목': '관리비', 금액: 5000, 거래처: '한전 ', 설명: '전기료' },
        { 구분: '수입', 날짜: '2024-03-05', 계정: '십일조', 금액: 3000, '이름/거래처': '새신자' },
      ],
      client,
    );
    expect(result).toEqual({ ok: 3, failed: 0, notes: [] });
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
    const result = await importSettlementRows(PLAN, 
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
    expect(result.notes).toEqual([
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
    expect(notice.text.split('\n')).toEqual(['엑셀 불러오기 완료: 성공 1건, 실패 6건', ...result.notes.slice(0, 5)]);
  });

  it('sends nothing when a list cannot be loaded', async () => {
    const { client, posts } = fakeClient(undefined, 'database is locked');
    await expect(importSettlementRows(PLAN, [{ 구분: '수입', 날짜: '2024-01-01', 계정: '십일조', 금액: 1 }], client)).rejects.toThrow(
      'database is locked',
    );
    expect(posts).toEqual([]);
  });

  it('a clean import is a success notice without failure lines; a namesake warning keeps it a success', () => {
    expect(importNotice({ ok: 2, failed: 0, notes: [] })).toEqual({
      severity: 'success',
      text: '엑셀 불러오기 완료: 성공 2건, 실패 0건',
    });
    expect(importNotice({ ok: 1, failed: 0, notes: [NAMESAKES(5)] })).toEqual({
      severity: 'success',
      text: `엑셀 불러오기 완료: 성공 1건, 실패 0건\n${NAMESAKES(5)}`,
    });
  });
});

describe('accounts and members of one name', () => {
  it('takes the account by its code and the member as the offerings import links it, and refuses a name it cannot tell', async () => {
    const { client, posts } = fakeClient();
    const row = (구분: string, cells: Record<string, unknown>) => ({ 구분, 날짜: '2024-03-03', 금액: 1000, ...cells });
    const result = await importSettlementRows(PLAN, 
      [
        row('수입', { 계정: '기타', '이름/거래처': '김교인' }),
        row('수입', { 계정: '기타', 계정코드: '140100', '이름/거래처': '김철수', 교인번호: 'M0009' }),
        row('지출', { 계정: '기타', 계정코드: '220100' }),
        row('지출', { 계정코드: '230100' }),
        row('수입', { 계정: '기타', 계정코드: '999999' }),
        row('지출', { 계정: '관리비', 계정코드: '220100' }),
        row('수입', { 계정: '십일조', '이름/거래처': '김철수', 전화번호: '010 3333 4444' }),
        row('수입', { 계정: '십일조', '이름/거래처': '김철수' }),
        row('수입', { 계정: '관리비', 계정코드: '210101' }),
      ],
      client,
    );
    expect(posts.map(({ body }) => [body.account_id, body.member_id])).toEqual([
      [17, 9],
      [23, undefined],
      [25, undefined],
      [13, 9],
      [13, null],
    ]);
    expect(result).toEqual({
      ok: 5,
      failed: 4,
      notes: [
        '2행: 수입 계정 "기타" 2개: 목적헌금/기타(130100), 잡수입/기타(140100) — 계정코드 열에 코드를 적어 주십시오.',
        '6행: 수입 계정코드 "999999"을 찾을 수 없습니다.',
        '7행: 계정 "관리비", 계정코드 "220100"(기타) — 서로 다른 계정입니다.',
        NAMESAKES(9),
        '10행: 수입 계정코드 "210101"을 찾을 수 없습니다.',
      ],
    });
  });

  it('brings its own export back with every record in its own account and with its own member, numbering rows below the title block', async () => {
    const exported = settlementExportRows(
      [
        { donation_date: '2024-03-05', account_name: '기타', account_code: '140100', amount: 80000, donor_name: '김철수', member_id: 9 },
        { donation_date: '2024-03-04', account_name: '십일조', account_code: '110101', amount: 1234567890, donor_name: '김철수', member_id: 8 },
        { donation_date: '2024-03-03', account_name: '십일조', account_code: '110101', amount: 20000, donor_name: '김철수', member_id: null },
        { donation_date: '2024-03-02', account_name: '기타', account_code: '130100', amount: 30000, donor_name: '김교인', member_id: 7 },
      ],
      [{ expense_date: '2024-03-04', account_name: '기타', account_code: '230100', amount: 5000, vendor_name: '문구점' }],
    );
    const bytes = buildExportWorkbook({
      title: '결산 거래내역',
      subtitle: '기간: 2024-03-01 ~ 2024-03-31',
      columns: SETTLEMENT_EXPORT_COLUMNS,
      data: withMemberCodes(exported, MEMBERS),
    });
    const { client, posts } = fakeClient();
    const result = await importSettlementRows(PLAN, readSheetRows(bytes, SETTLEMENT_IMPORT_COLUMNS), client);
    expect(posts.map(({ path, body }) => [path, body.account_id, body.amount, body.member_id])).toEqual([
      ['/api/donations/', 17, 80000, 9],
      ['/api/donations/', 13, 1234567890, 8],
      ['/api/donations/', 13, 20000, null],
      ['/api/donations/', 15, 30000, 7],
      ['/api/expenses/', 25, 5000, undefined],
    ]);
    // The header stands in row 4, under the title, the subtitle and an empty row; the
    // offering that had no member comes back without one, its name borne by two members.
    expect(result).toEqual({ ok: 5, failed: 0, notes: [NAMESAKES(7)] });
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
