import { describe, expect, it, vi } from 'vitest';
import { importPlan } from '../../lib/writeSeries';
import {
  accountCountsText,
  buildAccountTree,
  exportRows,
  importAccounts,
  importRequest,
  parentOptions,
  sortOrderValue,
} from './accountTree';
import type { AccountRow } from '../../api/accounts';

function account(id: number, code: string, name: string, level: number, parent_id: number | null, sort_order: number | null = 0): AccountRow {
  return { id, account_code: code, account_name: name, account_type: 'income', description: null, level, parent_id, sort_order };
}

const chart = [
  account(1, '010000', '헌금', 1, null),
  account(2, '010100', '주정헌금', 2, 1),
  account(3, '010101', '십일조', 3, 2),
  account(4, '020000', '기타수입', 1, null, null),
  account(5, '990100', '고아 항', 2, 77),
];

describe('accountTree', () => {
  it('counts every listed account by level but draws only those under a listed parent', () => {
    expect(accountCountsText(chart)).toBe('총 5개 항목 | 관: 2개, 항: 2개, 목: 1개');
    const tree = buildAccountTree(chart);
    expect(tree.map((g) => [g.account.id, g.hangs.map((h) => [h.account.id, h.moks.map((m) => m.id)])])).toEqual([
      [1, [[2, [3]]]],
      [4, []],
    ]);
    expect(parentOptions(chart, 1)).toEqual([]);
    expect(parentOptions(chart, 3).map((a) => a.id)).toEqual([2, 5]);
  });

  it('exports by code with kind, parent name and sort order 0 when missing', () => {
    const rows = exportRows([chart[3], chart[2], chart[0], chart[4], chart[1]]);
    expect(rows.map((r) => r.account_code)).toEqual(['010000', '010100', '010101', '020000', '990100']);
    expect(rows[2]).toEqual({ kind: '목', level: 3, account_code: '010101', account_name: '십일조', parent_name: '주정헌금', sort_order: 0 });
    expect(rows[3].sort_order).toBe(0);
    expect(rows[4].parent_name).toBe('');
  });

  it.each([
    ['12', 12],
    ['-3', -3],
    ['', 0],
    ['abc', 0],
  ])('sort order %s -> %d', (typed, n) => {
    expect(sortOrderValue(typed)).toBe(n);
  });

  it('reads workbook rows into create bodies', () => {
    expect(importRequest({ 계정코드: 10000, 항목명: '헌금', 레벨: 1 }, 'expense')).toEqual({
      account_code: 10000,
      account_name: '헌금',
      account_type: 'expense',
      level: 1,
      parent_id: null,
      sort_order: 0,
      description: '',
    });
    expect(importRequest({ 계정코드: '010100', 항목명: 'x', 레벨: '둘', 부모ID: 7, 정렬순서: '가', 설명: 'd' }, 'income')).toMatchObject({
      level: null,
      parent_id: 7,
      sort_order: null,
      description: 'd',
    });
  });

  it('counts refused rows and keeps going', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const create = vi.fn(async (body: { level: number | null }) => {
      if (body.level === 2) throw new Error('parent_id is required');
    });
    const result = await importAccounts(
      importPlan('test', 'test.xlsx'),
      [{ 계정코드: 'a', 항목명: 'a', 레벨: 1 }, { 계정코드: 'b', 항목명: 'b', 레벨: 2 }, { 계정코드: 'c', 항목명: 'c', 레벨: 1 }],
      'income',
      create,
    );
    expect(result).toEqual({ success: 2, failed: 1 });
    expect(create).toHaveBeenCalledTimes(3);
    expect(error.mock.calls[0][0]).toBe('행 업로드 실패:');
    error.mockRestore();
  });
});
