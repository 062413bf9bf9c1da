// What the offerings and expenses screens share: payment methods, the amount
// rules of their forms and imports, cell reading and the import summary.
import type { AlertColor } from '@mui/material/Alert';
import { errorDetail, replyDetail } from '../../lib/errors';
import { localDateString } from '../../lib/dates';
import type { SheetRow } from '../../components/excel/readSheetRows';
import type { AccountRow } from '../../api/accounts';

export interface PaymentMethod {
  value: string;
  label: string;
}

/** The payment methods the entry forms offer, in this order. */
export const PAYMENT_METHODS: readonly PaymentMethod[] = [
  { value: 'cash', label: '현금' },
  { value: 'card', label: '카드' },
  { value: 'bank_transfer', label: '계좌이체' },
  { value: 'check', label: '수표' },
  { value: 'other', label: '기타' },
];

export const DEFAULT_PAYMENT_METHOD = 'cash';

/** What the imports read of an account of the chart. */
export type AccountListRow = Pick<AccountRow, 'id' | 'account_name'>;

export interface Notice {
  open: boolean;
  text: string;
  severity: AlertColor;
}

export const CLOSED_NOTICE: Notice = { open: false, text: '', severity: 'success' };

/** The day a new entry starts with: today on the local calendar. */
export function entryDefaultDate(now: Date = new Date()): string {
  return localDateString(now);
}

/** A form field's text of a stored value: missing values are empty text. */
export function fieldText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

/** True when the amount text reads as a number greater than 0. */
export function isPositiveAmount(text: string): boolean {
  if (text.trim() === '') return false;
  const n = Number(text);
  return Number.isFinite(n) && n > 0;
}

/** The whole-number part of the amount text (1500.7 is 1500, 0.5 is 0). */
export function wholeAmount(text: string): number {
  const n = Math.trunc(Number(text));
  return Number.isFinite(n) ? n : 0;
}

/** "등록 실패: ..." or "수정 실패: ..." with the server's text, else the error's own. */
export function saveFailureText(editing: boolean, error: unknown): string {
  return `${editing ? '수정' : '등록'} 실패: ${errorDetail(error)}`;
}

/** The text of a sheet cell; a missing cell is empty text. */
export function cellText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

/** The first of the named cells that holds something, else empty text. */
export function firstCell(row: SheetRow, ...names: string[]): string {
  for (const name of names) {
    const text = cellText(row[name]);
    if (text !== '') return text;
  }
  return '';
}

/**
 * The amount of an import row: a number cell as it is; a text cell read as the
 * decimal number at its start once thousands commas are removed ("1,500원" is
 * 1500). Null when nothing reads as a number.
 */
export function importAmount(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  const n = Number.parseFloat(cellText(value).replaceAll(',', ''));
  return Number.isFinite(n) ? n : null;
}

/** The first account of the list whose name is the row's "항목" (else "계정") cell. */
export function findAccountByName<T extends { account_name: string | null }>(
  accounts: readonly T[],
  row: SheetRow,
): { item: string; account: T | undefined } {
  const item = firstCell(row, '항목', '계정');
  return { item, account: accounts.find((account) => account.account_name === item) };
}

export interface ImportTally {
  successes: number;
  failures: number;
  warnings: string[];
}

export function newTally(): ImportTally {
  return { successes: 0, failures: 0, warnings: [] };
}

/** The message bar after an import: counts, then the first three warnings. */
export function importSummary({ successes, failures, warnings }: ImportTally): { text: string; severity: AlertColor } {
  let text = `업로드 완료: 성공 ${successes}개, 실패 ${failures}개`;
  if (warnings.length > 0) text += `\n${warnings.slice(0, 3).join('\n')}`;
  return { text, severity: failures > 0 ? 'warning' : 'success' };
}

/** The warning of a row the server refused. */
export function postFailureWarning(n: number, error: unknown): string {
  return `행 ${n}: ${replyDetail(error) || '업로드 실패'}`;
}

/** Amounts in the delete question: ko-KR grouping. */
export function groupedAmount(value: unknown): string {
  return Number(value ?? 0).toLocaleString('ko-KR');
}
