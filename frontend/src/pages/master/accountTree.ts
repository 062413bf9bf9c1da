// The chart of accounts as the screen shows, exports and imports it.
import { koreanCollator } from '../../components/DataTable';
import { sheetRowNumber, type SheetRow } from '../../components/excel/readSheetRows';
import { runWriteSeries, type SeriesPlan } from '../../lib/writeSeries';
import type { AccountRow, AccountType } from '../../api/accounts';

export interface AccountForm {
  level: number;
  parent_id: number | null;
  account_code: string;
  account_name: string;
  description: string;
  sort_order: number;
}

export const EMPTY_ACCOUNT_FORM: AccountForm = {
  level: 1,
  parent_id: null,
  account_code: '',
  account_name: '',
  description: '',
  sort_order: 0,
};

export const ACCOUNT_TABS: readonly { type: AccountType; label: string }[] = [
  { type: 'income', label: '수입 관항목' },
  { type: 'expense', label: '지출 관항목' },
];

export const LEVELS: readonly { value: number; label: string }[] = [
  { value: 1, label: '관' },
  { value: 2, label: '항' },
  { value: 3, label: '목' },
];

export const levelLabel = (level: number) => (level === 1 ? '관' : level === 2 ? '항' : '목');

/** The line above the tree: all accounts and those of each level. */
export function accountCountsText(accounts: readonly AccountRow[]): string {
  const of = (level: number) => accounts.filter((account) => account.level === level).length;
  return `총 ${accounts.length}개 항목 | 관: ${of(1)}개, 항: ${of(2)}개, 목: ${of(3)}개`;
}

export interface HangNode {
  account: AccountRow;
  moks: AccountRow[];
}

export interface GwanNode {
  account: AccountRow;
  hangs: HangNode[];
}

/** The drawn tree in list order; accounts whose parent is not listed are left out. */
export function buildAccountTree(accounts: readonly AccountRow[]): GwanNode[] {
  const childrenOf = (parent: AccountRow, level: number) =>
    accounts.filter((account) => account.level === level && account.parent_id === parent.id);
  return accounts
    .filter((account) => account.level === 1)
    .map((gwan) => ({
      account: gwan,
      hangs: childrenOf(gwan, 2).map((hang) => ({ account: hang, moks: childrenOf(hang, 3) })),
    }));
}

/** The parents a new account of this level can have. */
export function parentOptions(accounts: readonly AccountRow[], level: number): AccountRow[] {
  if (level < 2) return [];
  return accounts.filter((account) => account.level === level - 1);
}

/** The typed sort order as a whole number, 0 when it is not one. */
export function sortOrderValue(typed: string): number {
  const n = parseInt(typed, 10);
  return Number.isNaN(n) ? 0 : n;
}

export const EXPORT_COLUMNS = [
  { id: 'kind', label: '구분', widthChars: 10 },
  { id: 'level', label: '레벨', widthChars: 8, format: 'number' },
  { id: 'account_code', label: '계정코드', widthChars: 14 },
  { id: 'account_name', label: '계정명', widthChars: 30 },
  { id: 'parent_name', label: '상위 항목', widthChars: 24 },
  { id: 'sort_order', label: '정렬', widthChars: 10, format: 'number' },
];

export function exportRows(accounts: readonly AccountRow[]): Record<string, unknown>[] {
  const byId = new Map(accounts.map((account) => [account.id, account]));
  return [...accounts]
    .sort((a, b) => koreanCollator.compare(String(a.account_code ?? ''), String(b.account_code ?? '')))
    .map((account) => ({
      kind: levelLabel(account.level),
      level: account.level,
      account_code: account.account_code,
      account_name: account.account_name,
      parent_name: (account.parent_id !== null && byId.get(account.parent_id)?.account_name) || '',
      sort_order: account.sort_order ?? 0,
    }));
}

export function exportNames(type: AccountType) {
  const word = type === 'income' ? '수입' : '지출';
  return {
    filename: `${word}_관항목`,
    title: `${word} 관항목`,
    subtitle: '관/항/목 계층을 계정코드 순서로 정리한 목록',
  };
}

const empty = (value: unknown) => value === undefined || value === null || value === '';

/** A cell read as a whole number; null when it holds something else. */
function integerCell(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? Math.trunc(value) : null;
  const n = parseInt(String(value), 10);
  return Number.isNaN(n) ? null : n;
}

/** The create body for one workbook row. */
export function importRequest(row: SheetRow, type: AccountType) {
  return {
    account_code: row['계정코드'],
    account_name: row['항목명'],
    account_type: type,
    level: integerCell(row['레벨']),
    parent_id: empty(row['부모ID']) ? null : row['부모ID'],
    sort_order: empty(row['정렬순서']) ? 0 : integerCell(row['정렬순서']),
    description: empty(row['설명']) ? '' : row['설명'],
  };
}

export const ACCOUNT_IMPORT_COLUMNS = ['계정코드', '항목명', '레벨'];

/** Adds one account per row, one after another, as a series of writes (`plan`); a refused row is counted and skipped. */
export async function importAccounts(
  plan: SeriesPlan,
  rows: readonly SheetRow[],
  type: AccountType,
  create: (body: ReturnType<typeof importRequest>) => Promise<unknown>,
): Promise<{ success: number; failed: number }> {
  let success = 0;
  let failed = 0;
  await runWriteSeries(plan, rows, (row, index) => `${sheetRowNumber(row, index)}행`, async (row, _index, send) => {
    try {
      await send(() => create(importRequest(row, type)));
      success += 1;
    } catch (error) {
      failed += 1;
      console.error('행 업로드 실패:', row, error);
    }
  });
  return { success, failed };
}
