// Linking an imported row to the member and the account it names. A member is
// found by its code, else by a name only one member bears, else by name and
// phone; failing that the row keeps the name alone, with a warning. An account
// is found by the row's account code, else by a name only one active account
// of the list bears; a name that several bear is never guessed at.
import type { AccountRow } from '../../api/accounts';
import { listMembers } from '../../api/members';
import { firstCell, type SheetRow } from './readSheetRows';

/** What the imports read of a member of the register. */
export interface ImportMember {
  id: number;
  name: string | null;
  member_code?: string | null;
  phone?: string | null;
}

const digits = (text: string | null | undefined) => (text ?? '').replace(/\D/g, '');

/** The column in which the exports write, and the imports read, each record's member code. */
export const MEMBER_CODE_COLUMN = '교인번호';

/**
 * The rows of an export, each with its member's code under `member_code`, so
 * that the import finds the same member again where several bear the name; a
 * row without a member (or whose member the register no longer lists) gets none.
 */
export function withMemberCodes<T extends { member_id?: unknown }>(
  rows: readonly T[],
  members: readonly Pick<ImportMember, 'id' | 'member_code'>[],
): (T & { member_code: string })[] {
  const codes = new Map(members.map((member) => [member.id, member.member_code ?? '']));
  return rows.map((row) => ({ ...row, member_code: row.member_id == null ? '' : (codes.get(Number(row.member_id)) ?? '') }));
}

/** `withMemberCodes` with the register as it stands: what an export whose import links members fetches when pressed. */
export const withListedMemberCodes = async (rows: readonly Record<string, unknown>[]) => withMemberCodes(rows, await listMembers());

/** The member a row names, and the namesake warning when it cannot tell; `n` is the row's number in the texts. */
export function matchMember(
  row: SheetRow,
  name: string,
  members: readonly ImportMember[],
  n: number,
): { member: ImportMember | undefined; warning?: string } {
  const code = firstCell(row, MEMBER_CODE_COLUMN, 'member_code');
  if (code) {
    const byCode = members.find((member) => member.member_code === code);
    if (byCode) return { member: byCode };
  }
  const namesakes = members.filter((member) => member.name === name);
  if (namesakes.length === 1) return { member: namesakes[0] };
  if (namesakes.length < 2) return { member: undefined };
  const phone = digits(firstCell(row, '전화번호', 'phone'));
  if (phone) {
    const samePhone = namesakes.filter((member) => digits(member.phone) === phone);
    if (samePhone.length === 1) return { member: samePhone[0] };
  }
  return {
    member: undefined,
    warning: `행 ${n}: "${name}" 동명이인 ${namesakes.length}명 — 교인번호(교인번호 열) 또는 전화번호(전화번호 열)를 추가하면 정확히 연결됩니다. 이름만 저장합니다.`,
  };
}

/** The column in which the exports write, and the imports read, each record's account code. */
export const ACCOUNT_CODE_COLUMN = '계정코드';

/** What the imports read of an account of the chart. */
export type ImportAccount = Pick<AccountRow, 'id' | 'account_code' | 'account_name' | 'parent_id'>;

/** The account code a row gives, trimmed; empty text when it gives none. */
export const rowAccountCode = (row: SheetRow) => firstCell(row, ACCOUNT_CODE_COLUMN).trim();

/** The account a row names, or why none can be taken. */
export type AccountLink<T> =
  | { kind: 'found'; account: T }
  /** No account of the list bears the name (and the row gives no code). */
  | { kind: 'unknown-name' }
  /** No account of the list has the row's code. */
  | { kind: 'unknown-code'; code: string }
  /** The row's code belongs to an account of another name than the row's. */
  | { kind: 'other-name'; code: string; account: T }
  /** More than one account bears the name, and the row gives no code to choose by. */
  | { kind: 'namesakes'; candidates: T[] };

/**
 * The account of `accounts` (one type's active accounts) that a row names by
 * `name` and `code`: with a code, the account of that code, which must bear the
 * name when the row gives one; without, the one account bearing the name.
 */
export function linkAccount<T extends ImportAccount>(accounts: readonly T[], name: string, code: string): AccountLink<T> {
  if (code) {
    const byCode = accounts.find((account) => account.account_code === code);
    if (!byCode) return { kind: 'unknown-code', code };
    if (name && byCode.account_name !== name) return { kind: 'other-name', code, account: byCode };
    return { kind: 'found', account: byCode };
  }
  const named = accounts.filter((account) => account.account_name === name);
  if (named.length === 1) return { kind: 'found', account: named[0] };
  if (named.length === 0) return { kind: 'unknown-name' };
  return { kind: 'namesakes', candidates: named };
}

/** An account as the refusals name it: its path from the 관 down, then its code, e.g. "잡수입/기타(140201)". */
export function accountPlace(account: ImportAccount, accounts: readonly ImportAccount[]): string {
  const byId = new Map(accounts.map((other) => [other.id, other]));
  const names: string[] = [];
  const seen = new Set<number>();
  for (let at: ImportAccount | undefined = account; at && !seen.has(at.id); at = byId.get(at.parent_id ?? Number.NaN)) {
    seen.add(at.id);
    names.unshift(at.account_name);
  }
  return `${names.join('/')}(${account.account_code})`;
}

/** The candidates of an ambiguous name, each by its place, separated by commas. */
export const accountChoices = (candidates: readonly ImportAccount[], accounts: readonly ImportAccount[]) =>
  candidates.map((account) => accountPlace(account, accounts)).join(', ');
