// Donation receipts: a member's offerings of a tax year, the next receipt
// number, and the saving of a printed receipt.
import { ApiClient } from '../lib/api';

/** A member's offerings of a tax year. */
export interface ReceiptSummary {
  donation_count?: number;
  total_amount?: number;
}

/** The body that saves a printed receipt. */
export interface ReceiptSaveBody {
  tax_year: number;
  member_id: number;
  total_amount: number;
  receipt_number: string;
  issue_date: string;
  memo: string;
}

type ReceiptParams = { year: number; member_id: number | string };

export async function receiptSummary(params: ReceiptParams): Promise<ReceiptSummary | null | undefined> {
  return (await ApiClient.get<ReceiptSummary | null>('/api/tax-receipts/summary', { params })).data;
}

/** The next-serial reply; its `next_number` is the number the member's receipt of the year gets. */
export async function nextReceiptNumber(params: ReceiptParams): Promise<unknown> {
  return (await ApiClient.get('/api/tax-receipts/next-serial', { params })).data;
}

/** Saves a printed receipt; the reply names the number it was stored under. */
export async function saveReceipt(body: ReceiptSaveBody): Promise<{ receipt_number?: string } | null | undefined> {
  return (await ApiClient.post<{ receipt_number?: string } | null>('/api/tax-receipts', body)).data;
}
