// The fields every entry form has (date, account, amount, payment method and
// memo): their start, their filling from a row, their check and their part of
// the save body. Each form adds its own fields around them.
import { DEFAULT_PAYMENT_METHOD, entryDefaultDate, fieldText, isPositiveAmount, wholeAmount } from './entryShared';
import type { EntryRow } from '../../api/entries';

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
  const account = fieldText(row.account_id);
  return {
    date,
    item_id: account,
    account_id: account,
    amount: fieldText(row.amount),
    payment_method: row.payment_method || DEFAULT_PAYMENT_METHOD,
    memo: fieldText(row.memo),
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
