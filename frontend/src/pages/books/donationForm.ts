// The offering entry form: its fields as text, filled from a row, checked and
// turned into the body of POST or PUT /api/donations/.
import { DEFAULT_PAYMENT_METHOD, entryDefaultDate, fieldText, isPositiveAmount, wholeAmount } from './entryShared';

export interface DonationRow {
  id: number;
  date?: string | null;
  donation_date?: string | null;
  member_id?: number | null;
  member_name?: string | null;
  donor_name?: string | null;
  account_id?: number | null;
  account_name?: string | null;
  account_code?: string | null;
  item_name?: string | null;
  amount?: number | null;
  payment_method?: string | null;
  worship_service?: string | null;
  memo?: string | null;
}

export interface DonationForm {
  date: string;
  member_id: string;
  donor_name: string;
  item_id: string;
  account_id: string;
  amount: string;
  payment_method: string;
  worship_service: string;
  memo: string;
}

export interface DonationSaveBody {
  donation_date: string;
  member_id: number | null;
  donor_name: string;
  account_id: number;
  amount: number;
  payment_method: string;
  worship_service: string | null;
  memo: string;
}

/** The form of a new offering (no row) or of the row being changed. */
export function donationFormFrom(row: DonationRow | null | undefined, now: Date = new Date()): DonationForm {
  if (!row) {
    return {
      date: entryDefaultDate(now),
      member_id: '',
      donor_name: '',
      item_id: '',
      account_id: '',
      amount: '',
      payment_method: DEFAULT_PAYMENT_METHOD,
      worship_service: '',
      memo: '',
    };
  }
  const account = fieldText(row.account_id);
  return {
    date: row.date || row.donation_date || '',
    member_id: fieldText(row.member_id),
    donor_name: row.donor_name || row.member_name || '',
    item_id: account,
    account_id: account,
    amount: fieldText(row.amount),
    payment_method: row.payment_method || DEFAULT_PAYMENT_METHOD,
    worship_service: fieldText(row.worship_service),
    memo: fieldText(row.memo),
  };
}

/** The form's check, then the body; `error` is the text the dialog shows. */
export function donationSaveBody(form: DonationForm): { error: string } | { body: DonationSaveBody } {
  if (!form.item_id) return { error: '헌금 항목을 선택해주세요' };
  if (!isPositiveAmount(form.amount)) return { error: '금액을 입력해주세요' };
  return {
    body: {
      donation_date: form.date,
      member_id: form.member_id ? Number.parseInt(form.member_id, 10) : null,
      donor_name: form.donor_name,
      account_id: Number.parseInt(form.item_id, 10),
      amount: wholeAmount(form.amount),
      payment_method: form.payment_method,
      worship_service: form.worship_service || null,
      memo: form.memo || '',
    },
  };
}
