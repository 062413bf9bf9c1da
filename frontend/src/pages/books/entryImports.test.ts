// @vitest-environment node
import * as XLSX from '@e965/xlsx';
import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../lib/api';
import { withMemberCodes, type ImportAccount, type ImportMember } from '../../components/excel/importLinks';
import { buildExportWorkbook } from '../../components/excel/exportWorkbook';
import { readSheetRows } from '../../components/excel/readSheetRows';
import { exportColumns } from './entryColumns';
import { importDonationRows } from './donationImport';
import { importExpenseRows } from './expenseImport';
import { runImport } from './entryImport';
import { importPlan } from '../../lib/writeSeries';
import { listOf } from '../../api/replies';

const PLAN = importPlan('test', 'test.xlsx');

const MEMBERS: ImportMember[] = [
  { id: 1, name: '김철수', member_code: 'M0001', phone: '010-1234-5678' },
  { id: 2, name: '김철수', member_code: 'M0002', phone: '010-9999-0000' },
  { id: 3, name: '홍길동', member_code: 'M0003', phone: null },
];
// 기타 stands under both 목적헌금 and 잡수입.
const INCOME: ImportAccount[] = [
  { id: 10, account_code: '110101', account_name: '십일조', parent_id: null },
  { id: 11, account_code: '110201', account_name: '주일헌금', parent_id: null },
  { id: 12, account_code: '130000', account_name: '목적헌금', parent_id: null },
  { id: 13, account_code: '130100', account_name: '기타', parent_id: 12 },
  { id: 14, account_code: '140000', account_name: '잡수입', parent_id: null },
  { id: 15, account_code: '140100', account_name: '기타', parent_id: 14 },
];
const EXPENSE: ImportAccount[] = [
  { id: 20, account_code: '210101', account_name: '교육비', parent_id: null },
  { id: 21, account_code: '220000', account_name: '선교비', parent_id: null },
  { id: 22, account_code: '220100', account_name: '기타', parent_id: 21 },
  { id: 23, account_code: '230000', account_name: '관리비', parent_id: null },
  { id: 24, account_code: '230100', account_name: '기타', parent_id: 23 },
];

function recorder(fail: (body: Record<string, unknown>) => string | null = () => null) {
  const bodies: Record<string, unknown>[] = [];
  const post = async (body: Record<string, unknown>) => {
    bodies.push(body);
    const error = fail(body);
    if (error !== null) throw new ApiError(error);
    return { data: { id: bodies.length } };
  };
  return { bodies, post };
}

describe('offering import', () => {
  it('links by code first, then a unique name, then name and phone', async () => {
    const { bodies, post } = recorder();
    const tally = await importDonationRows(PLAN, 
      [
        { 날짜: '2024-03-05', 성명: '김철수', 교인번호: 'M0002', 항목: '십일조', 금액: 1000 },
        { 날짜: '2024-03-05', 성명: '홍길동', 항목: '주일헌금', 금액: '2,000' },
        { 날짜: '2024-03-05', 성명: '김철수', 전화번호: '01012345678', 항목: '십일조', 금액: 3000 },
        { 날짜: '2024-03-05', 헌금자: '방문자', 계정: '주일헌금', 금액: 4000, 납입방법: '계좌이체', 예배구분: '수요예배', 메모: 'x' },
        { 날짜: '2024-03-05', 교인번호: 'M0003', 항목: '주일헌금', 금액: 5000 },
      ],
      MEMBERS,
      INCOME,
      post,
    );
    expect(tally).toEqual({ successes: 5, failures: 0, warnings: [] });
    expect(bodies.map((b) => b.member_id)).toEqual([2, 3, 1, null, 3]);
    expect(bodies[0]).toEqual({
      donation_date: '2024-03-05',
      member_id: 2,
      donor_name: '김철수',
      account_id: 10,
      amount: 1000,
      payment_method: 'cash',
      worship_service: null,
      memo: '',
    });
    expect(bodies[1].amount).toBe(2000);
    expect(bodies[3]).toMatchObject({ donor_name: '방문자', account_id: 11, payment_method: '계좌이체', worship_service: '수요예배', memo: 'x' });
    expect('donor_name' in bodies[4]).toBe(false);
  });

  it('keeps namesakes it cannot tell apart as a name only, with a warning and no failure', async () => {
    const { bodies, post } = recorder();
    const tally = await importDonationRows(PLAN, 
      [{ 날짜: '2024-03-05', 성명: '김철수', 전화번호: '010-0000-0000', 항목: '십일조', 금액: 1000 }],
      MEMBERS,
      INCOME,
      post,
    );
    expect(bodies[0]).toMatchObject({ member_id: null, donor_name: '김철수' });
    expect(tally).toEqual({
      successes: 1,
      failures: 0,
      warnings: [
        '행 2: "김철수" 동명이인 2명 — 교인번호(교인번호 열) 또는 전화번호(전화번호 열)를 추가하면 정확히 연결됩니다. 이름만 저장합니다.',
      ],
    });
  });

  it('brings its own export back with each offering under its own member, and one without a member without one', async () => {
    // The list's rows: 김철수 of M0002, 김철수 of M0001, a giver of that name who is no member, and 홍길동.
    const listed = [
      { id: 1, date: '2024-03-05', member_id: 2, member_name: '김철수', item_name: '기타', account_code: '140100', amount: 1234567890, memo: '' },
      { id: 2, date: '2024-03-04', member_id: 1, member_name: '김철수', item_name: '십일조', account_code: '110101', amount: 3000, memo: '' },
      { id: 3, date: '2024-03-03', member_id: null, member_name: '김철수', item_name: '십일조', account_code: '110101', amount: 2000, memo: '' },
      { id: 4, date: '2024-03-02', member_id: 3, member_name: '홍길동', item_name: '주일헌금', account_code: '110201', amount: 1000, memo: '' },
    ];
    const columns = exportColumns({ id: 'member_name', label: '성명' }, { memberCode: true });
    expect(columns.map((column) => column.label)).toEqual(['날짜', '성명', '교인번호', '항목', '금액', '메모', '계정코드']);
    const bytes = buildExportWorkbook({ columns, data: withMemberCodes(listed, MEMBERS) });
    const { bodies, post } = recorder();
    const tally = await importDonationRows(PLAN, readSheetRows(bytes, ['날짜', '성명', '항목', '금액']), MEMBERS, INCOME, post);
    expect(bodies.map((body) => [body.member_id, body.account_id, body.amount])).toEqual([
      [2, 15, 1234567890],
      [1, 10, 3000],
      [null, 10, 2000],
      [3, 11, 1000],
    ]);
    expect(tally.warnings).toEqual([
      '행 4: "김철수" 동명이인 2명 — 교인번호(교인번호 열) 또는 전화번호(전화번호 열)를 추가하면 정확히 연결됩니다. 이름만 저장합니다.',
    ]);
  });

  it('fails rows without a name, an unknown item, a bad amount or refused by the server', async () => {
    const { bodies, post } = recorder((body) => (typeof body.donation_date === 'number' ? 'invalid donation_date' : null));
    const tally = await importDonationRows(PLAN, 
      [
        { 날짜: '2024-03-05', 성명: '', 항목: '십일조', 금액: 1000 },
        { 날짜: '2024-03-05', 성명: '홍길동', 항목: '감사헌금', 금액: 1000 },
        { 날짜: '2024-03-05', 성명: '홍길동', 항목: '십일조', 금액: '많이' },
        { 날짜: 45356, 성명: '홍길동', 항목: '십일조', 금액: 1000 },
        { 날짜: '2024-03-05', 성명: '홍길동', 항목: '십일조', 금액: 1000 },
      ],
      MEMBERS,
      INCOME,
      post,
    );
    expect(tally).toEqual({
      successes: 1,
      failures: 4,
      warnings: ['행 2: 성명 누락', '행 3: 항목 "감사헌금" 찾을 수 없음', '행 4: 잘못된 금액', '행 5: invalid donation_date'],
    });
    expect(bodies).toHaveLength(2);
  });

  it('uses the fallback text when the server gives none', async () => {
    const { post } = recorder(() => '');
    const tally = await importDonationRows(PLAN, [{ 성명: '홍길동', 항목: '십일조', 금액: 1 }], MEMBERS, INCOME, post);
    expect(tally.warnings).toEqual(['행 2: 업로드 실패']);
  });
});

describe('expense import', () => {
  it('takes the payee from 거래처 or 부서 and the description from 내역 or 메모', async () => {
    const { bodies, post } = recorder();
    const tally = await importExpenseRows(PLAN, 
      [
        { 날짜: '2024-03-05', 부서: '교육부', 항목: '교육비', 금액: 1000, 메모: '교재' },
        { 날짜: '2024-03-05', 거래처: '문구점', 부서: '교육부', 내역: '연필', 계정: '교육비', 금액: '2,500', 지급방법: '카드' },
        { 날짜: '2024-03-05', 부서: '교육부', 항목: '교육비', 금액: 300 },
      ],
      EXPENSE,
      post,
    );
    expect(tally).toEqual({ successes: 3, failures: 0, warnings: [] });
    expect(bodies).toEqual([
      { expense_date: '2024-03-05', account_id: 20, amount: 1000, vendor_name: '교육부', description: '교재', payment_method: 'cash', memo: '교재' },
      { expense_date: '2024-03-05', account_id: 20, amount: 2500, vendor_name: '문구점', description: '연필', payment_method: '카드', memo: '' },
      { expense_date: '2024-03-05', account_id: 20, amount: 300, vendor_name: '교육부', description: '', payment_method: 'cash', memo: '' },
    ]);
  });

  it('fails an item that is not an expense account and a bad amount', async () => {
    const { bodies, post } = recorder();
    const tally = await importExpenseRows(PLAN, 
      [
        { 날짜: '2024-03-05', 항목: '십일조', 금액: 1000 },
        { 날짜: '2024-03-05', 항목: '교육비', 금액: '' },
      ],
      EXPENSE,
      post,
    );
    expect(tally).toEqual({ successes: 0, failures: 2, warnings: ['행 2: 항목 "십일조" 찾을 수 없음', '행 3: 잘못된 금액'] });
    expect(bodies).toHaveLength(0);
  });
});

describe('amount cells on both imports', () => {
  // Each cell, and the amount posted for it (null: the row fails as a bad amount).
  const CELLS: [unknown, number | null][] = [
    ['1 250 000', 1250000],
    ['1\u00a0250\u00a0000원', 1250000],
    ['1,250,000 원', 1250000],
    ['12만원', null],
    ['1.250.000', null],
    ['1250000.5', 1250000.5],
    [7000, 7000],
    ['삼천원', null],
  ];
  const posted = CELLS.flatMap(([, amount]) => (amount === null ? [] : [amount]));
  const refused = CELLS.flatMap(([, amount], k) => (amount === null ? [`행 ${k + 2}: 잘못된 금액`] : []));

  type Post = (body: Record<string, unknown>) => Promise<unknown>;
  const IMPORTS: [string, (rows: Record<string, unknown>[], post: Post) => Promise<unknown>][] = [
    ['offerings', (rows, post) => importDonationRows(PLAN, rows.map((row) => ({ ...row, 성명: '홍길동', 항목: '십일조' })), MEMBERS, INCOME, post)],
    ['expenses', (rows, post) => importExpenseRows(PLAN, rows.map((row) => ({ ...row, 항목: '교육비' })), EXPENSE, post)],
  ];

  it.each(IMPORTS)('%s post each amount whole or count the row as failed', async (_, importRows) => {
    const { bodies, post } = recorder();
    const tally = await importRows(CELLS.map(([cell]) => ({ 날짜: '2024-03-05', 금액: cell })), post);
    expect(bodies.map((body) => body.amount)).toEqual(posted);
    expect(tally).toEqual({ successes: posted.length, failures: refused.length, warnings: refused });
  });
});

describe('accounts of one name on both imports', () => {
  type Post = (body: Record<string, unknown>) => Promise<unknown>;
  // Each import over the same rows: 기타 alone, with either code, a code alone, a code no account has, a code of another name.
  const IMPORTS: [string, (rows: Record<string, unknown>[], post: Post) => Promise<unknown>, string, string, string][] = [
    ['offerings', (rows, post) => importDonationRows(PLAN, rows.map((row) => ({ ...row, 성명: '홍길동' })), MEMBERS, INCOME, post), '130100', '140100', '목적헌금/기타(130100), 잡수입/기타(140100)'],
    ['expenses', (rows, post) => importExpenseRows(PLAN, rows, EXPENSE, post), '220100', '230100', '선교비/기타(220100), 관리비/기타(230100)'],
  ];

  it.each(IMPORTS)('%s book a name two accounts bear only by its code', async (_, importRows, first, second, choices) => {
    const { bodies, post } = recorder();
    const row = (cells: Record<string, unknown>) => ({ 날짜: '2024-03-05', 금액: 1000, ...cells });
    const tally = await importRows(
      [
        row({ 항목: '기타' }),
        row({ 항목: '기타', 계정코드: second }),
        row({ 항목: '기타', 계정코드: first }),
        row({ 계정코드: second }),
        row({ 항목: '기타', 계정코드: '999999' }),
        row({ 항목: '교육비', 계정코드: second }),
      ],
      post,
    );
    const idOf = (code: string) => [...INCOME, ...EXPENSE].find((account) => account.account_code === code)?.id;
    expect(bodies.map((body) => body.account_id)).toEqual([idOf(second), idOf(first), idOf(second)]);
    expect(tally).toEqual({
      successes: 3,
      failures: 3,
      warnings: [
        `행 2: 항목 "기타" 같은 이름 계정 2개: ${choices} — 계정코드(계정코드 열)를 추가하면 정확히 연결됩니다.`,
        '행 6: 계정코드 "999999" 찾을 수 없음',
        `행 7: 계정코드 "${second}"(기타) — 항목 "교육비" 불일치`,
      ],
    });
  });

  it('numbers a refused row by its row in the sheet, below a title block and past empty rows', async () => {
    // Rows 1 to 3 hold a title, a subtitle and an empty row; row 4 the header; row 6 is empty.
    const sheet = XLSX.utils.aoa_to_sheet([
      ['지출'],
      ['2024년'],
      [],
      ['날짜', '항목', '금액'],
      ['2024-03-05', '교육비', 1000],
      [],
      ['2024-03-06', '기타', 2000],
    ]);
    const book = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(book, sheet, '지출');
    const bytes = new Uint8Array(XLSX.write(book, { bookType: 'xlsx', type: 'array' }) as ArrayBuffer);
    const tally = await importExpenseRows(PLAN, readSheetRows(bytes, ['날짜', '항목', '금액']), EXPENSE, recorder().post);
    expect(tally.warnings).toEqual([`행 7: 항목 "기타" 같은 이름 계정 2개: 선교비/기타(220100), 관리비/기타(230100) — 계정코드(계정코드 열)를 추가하면 정확히 연결됩니다.`]);
  });
});

describe('import run', () => {
  it('answers the failure text when the lists cannot be read, and posts nothing', async () => {
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
    const importRows = vi.fn();
    const notice = await runImport(() => Promise.reject(new ApiError('down')), importRows);
    expect(notice).toEqual({ text: 'Excel 업로드 실패', severity: 'error' });
    expect(importRows).not.toHaveBeenCalled();
    quiet.mockRestore();
  });

  it('summarises the rows once the lists are read', async () => {
    const notice = await runImport(
      async () => EXPENSE,
      (accounts) => importExpenseRows(PLAN, [{ 날짜: '2024-03-05', 항목: '교육비', 금액: 1 }], accounts, recorder().post),
    );
    expect(notice).toEqual({ text: '업로드 완료: 성공 1개, 실패 0개', severity: 'success' });
  });

  it.each([
    [[{ id: 1 }], [{ id: 1 }]],
    [null, []],
    [{ detail: 'x' }, []],
  ])('reads the list reply %j as %j', (data, list) => {
    expect(listOf({ data })).toEqual(list);
  });
});
