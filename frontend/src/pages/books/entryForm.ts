// The fields every entry form has (date, account, amount, payment method and
// memo): their start, their filling from a row, their check, their part of
// the save body and the text of a failed save. Each form adds its own fields
// around them.
import { DEFAULT_PAYMENT_METHOD, type EntryRow } from '../../api/entries';
import { localDateString } from '../../lib/dates';
import { errorDetail } from '../../lib/errors';
import { textOf } from '../../lib/rows';

/** The day a new entry starts with: today on the local calendar. */
function entryDefaultDate(now: Date = new Date()): string {
  return localDateString(now);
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

export interface EntryFormFields {
  date: string;
  /** The chosen account; account_id follows it. */
  item_id: string;
  account_id: string;
  amount: string;
  payment_method: string;
  memo: string;
}

/** The shared fields of a new entry: today, in cash, otherwise empty. */
export function newEntryFields(now: Date): EntryFormFields {
  return {
    date: entryDefaultDate(now),
    item_id: '',
    account_id: '',
    amount: '',
    payment_method: DEFAULT_PAYMENT_METHOD,
    memo: '',
  };
}

/** The shared fields of the row being changed, on the day given. */
export function storedEntryFields(row: EntryRow, date: string): EntryFormFields {
  const account = textOf(row.account_id);
  return {
    date,
    item_id: account,
    account_id: account,
    amount: textOf(row.amount),
    payment_method: row.payment_method || DEFAULT_PAYMENT_METHOD,
    memo: textOf(row.memo),
  };
}

/** The account and amount as the server takes them. */
export interface EntryAmount {
  account_id: number;
  amount: number;
}

/**
 * The form's check, then the body `build` makes of it; `error` is the text the
 * dialog shows. `itemMissingText` is said when no account is chosen.
 */
export function checkedSaveBody<F extends EntryFormFields, B>(
  form: F,
  itemMissingText: string,
  build: (form: F, entry: EntryAmount) => B,
): { error: string } | { body: B } {
  if (!form.item_id) return { error: itemMissingText };
  if (!isPositiveAmount(form.amount)) return { error: '금액을 입력해주세요' };
  return { body: build(form, { account_id: Number.parseInt(form.item_id, 10), amount: wholeAmount(form.amount) }) };
}
