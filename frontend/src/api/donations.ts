// Offerings: their rows, their saving, and the per-member and per-family views.
import { ApiClient } from '../lib/api';
import { entryBook, type EntryRow } from './entries';
import { listOf } from './replies';

/** An offering as its lists send it. */
export interface DonationRow extends EntryRow {
  donation_date?: string | null;
  member_id?: number | null;
  member_name?: string | null;
  donor_name?: string | null;
  worship_service?: string | null;
  [key: string]: unknown;
}

/** The body of an offering's registration or change. */
export type DonationSaveBody = {
  donation_date: string;
  member_id: number | null;
  donor_name: string;
  account_id: number;
  amount: number;
  payment_method: string;
  worship_service: string | null;
  memo: string;
};

/** One account's offerings of a family. */
export interface FamilyAccountTotal {
  account_name?: string | null;
  total?: number | null;
  count?: number | null;
}

/** A family's offerings of a period, per account. */
export interface FamilyDonationSummary {
  family_name?: string | null;
  donations?: FamilyAccountTotal[] | null;
  total_amount?: number;
  donation_count?: number;
}

export const DONATIONS = entryBook<DonationRow, DonationSaveBody>('/api/donations/');

/** Every offering of a period (no paging). */
export async function donationsOf(params: { start_date: string; end_date: string }): Promise<DonationRow[]> {
  return listOf<DonationRow>(await ApiClient.get('/api/donations/', { params }));
}

/** One member's offerings of a period. */
export async function memberDonations(
  memberId: number | string,
  params: { start_date: string; end_date: string },
): Promise<DonationRow[]> {
  return listOf<DonationRow>(await ApiClient.get(`/api/donations/by-member/${memberId}`, { params }));
}

/** Every family's offerings of a period. */
export async function familyDonations(params: { start_date: string; end_date: string }): Promise<FamilyDonationSummary[]> {
  return (await ApiClient.get<FamilyDonationSummary[]>('/api/donations/member-summary', { params })).data;
}
