// The offering entry form: its fields as text, filled from a row, checked and
// turned into the body of POST or PUT /api/donations/.
import { checkedSaveBody, newEntryFields, storedEntryFields, type EntryFormFields } from './entryForm';
import { textOf } from '../../lib/rows';
import type { DonationRow, DonationSaveBody } from '../../api/donations';

export interface DonationForm extends EntryFormFields {
  member_id: string;
  donor_name: string;
  worship_service: string;
}

/** The form of a new offering (no row) or of the row being changed. */
export function donationFormFrom(row: DonationRow | null | undefined, now: Date = new Date()): DonationForm {
  if (!row) return { ...newEntryFields(now), member_id: '', donor_name: '', worship_service: '' };
  return {
    ...storedEntryFields(row, row.date || row.donation_date || ''),
    member_id: textOf(row.member_id),
    donor_name: row.donor_name || row.member_name || '',
    worship_service: textOf(row.worship_service),
  };
}

/** The form's check, then the body; `error` is the text the dialog shows. */
export function donationSaveBody(form: DonationForm): { error: string } | { body: DonationSaveBody } {
  return checkedSaveBody(form, '헌금 항목을 선택해주세요', (f, { account_id, amount }) => ({
    donation_date: f.date,
    member_id: f.member_id ? Number.parseInt(f.member_id, 10) : null,
    donor_name: f.donor_name,
    account_id,
    amount,
    payment_method: f.payment_method,
    worship_service: f.worship_service || null,
    memo: f.memo || '',
  }));
}

/**
 * The form after a change (`next`, from `previous`): when another member is
 * chosen, a donor name that was empty or the previously chosen member's name
 * follows the newly chosen member (empty for none); a name the user typed stays.
 * `nameOf` gives a member's name by id.
 */
export function donorFollowsMember(
  previous: DonationForm,
  next: DonationForm,
  nameOf: (memberId: string) => string | undefined,
): DonationForm {
  if (previous.member_id === next.member_id) return next;
  const previousName = previous.member_id ? nameOf(previous.member_id) : undefined;
  const typed = previous.donor_name.trim() !== '' && previous.donor_name !== previousName;
  if (typed) return next;
  return { ...next, donor_name: (next.member_id && nameOf(next.member_id)) || '' };
}
