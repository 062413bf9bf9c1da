// The journal: its entries of a period, an entry's lines, manual entries and review.
import { ApiClient } from '../lib/api';
import { listOf } from './replies';

/** A journal entry as the list sends it. */
export interface JournalEntryRow {
  id: number;
  entry_date: string;
  entry_number: string;
  description: string;
  total_amount: number;
  entry_type: string;
  is_approved: number;
  created_date?: string;
}

/** One line of a journal entry. */
export interface JournalDetailRow {
  id: number;
  account_id: number;
  account_code: string | null;
  account_name: string | null;
  debit_amount: number;
  credit_amount: number;
  description: string;
  line_order: number;
}

/** The body of a manual entry. */
export interface JournalSaveRequest {
  entry_date: string;
  description: string;
  entries: { account_id: number; debit_amount: number; credit_amount: number; description: string }[];
}

/** The most entries the list route gives for one request. */
export const JOURNAL_PAGE_MOST = 5000;

/** The entries of a period, newest first (day, then id), at most `limit`. */
export async function listJournal(params: { start_date: string; end_date: string; limit: number }): Promise<JournalEntryRow[]> {
  return listOf<JournalEntryRow>(await ApiClient.get('/api/journal/', { params }));
}

/** The lines of one entry. */
export async function journalDetails(id: number): Promise<JournalDetailRow[]> {
  return listOf<JournalDetailRow>(await ApiClient.get(`/api/journal/${id}/details`));
}

/** Adds a manual entry. */
export async function addJournalEntry(body: JournalSaveRequest): Promise<void> {
  await ApiClient.post('/api/journal/', body);
}

/** Marks an entry reviewed, or back under review. */
export async function reviewJournalEntry(id: number, approve: boolean): Promise<void> {
  await ApiClient.put(`/api/journal/${id}/review`, { is_approved: approve });
}
