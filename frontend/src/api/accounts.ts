// The chart of accounts: its rows, the next free code, and its changes.
import { ApiClient } from '../lib/api';
import { listOf } from './replies';

export type AccountType = 'income' | 'expense';

/** An account of the chart (관, 항 or 목). */
export interface AccountRow {
  id: number;
  account_code: string;
  account_name: string;
  account_type: string;
  description: string | null;
  level: number;
  parent_id: number | null;
  sort_order: number | null;
}

/** The active accounts of one type, in code order. */
export async function listAccounts(accountType: AccountType): Promise<AccountRow[]> {
  return listOf<AccountRow>(await ApiClient.get('/api/accounts/', { params: { account_type: accountType } }));
}

/** The code the next account of a level (under a parent) gets. */
export async function nextAccountCode(params: Record<string, unknown>): Promise<{ next_code: string }> {
  return (await ApiClient.get<{ next_code: string }>('/api/accounts/next-code', { params })).data;
}

/** Adds an account. */
export async function addAccount(body: unknown): Promise<void> {
  await ApiClient.post('/api/accounts/', body);
}

/** Changes an account's code, name, order and description. */
export async function updateAccount(id: number, body: unknown): Promise<void> {
  await ApiClient.put(`/api/accounts/${id}`, body);
}

/** Deletes an account; `status` "deactivated" when records use it and it was only switched off. */
export async function deleteAccount(id: number): Promise<{ status?: string }> {
  return (await ApiClient.delete<{ status?: string }>(`/api/accounts/${id}`)).data;
}
