// The calls an offering or expense book answers, the same for both: a paged
// list of a period and its count, the accounts offered for entry, saving and
// deleting; and the payment methods their records carry.
import { ApiClient } from '../lib/api';
import { listOf } from './replies';

export interface PaymentMethod {
  value: string;
  label: string;
}

/** The payment methods an offering or expense is stored with, in the order the forms offer them. */
export const PAYMENT_METHODS: readonly PaymentMethod[] = [
  { value: 'cash', label: '현금' },
  { value: 'card', label: '카드' },
  { value: 'bank_transfer', label: '계좌이체' },
  { value: 'check', label: '수표' },
  { value: 'other', label: '기타' },
];

export const DEFAULT_PAYMENT_METHOD = 'cash';

/** What every listed offering and expense has. */
export interface EntryRow {
  id: number;
  date?: string | null;
  account_id?: number | null;
  account_name?: string | null;
  account_code?: string | null;
  item_name?: string | null;
  amount?: number | null;
  payment_method?: string | null;
  memo?: string | null;
}

/** An account the entry form offers. */
export interface AccountItem {
  id: number;
  name: string | null;
  code?: string | null;
}

/** A period, and for a page its size and start. */
export interface EntryListParams {
  start_date: string;
  end_date: string;
  limit?: number;
  offset?: number;
}

/** One book's calls; `base` is its path, e.g. "/api/donations/". */
export interface EntryBook<Row, Body> {
  /** The rows of a period, newest first. */
  list(params: EntryListParams): Promise<Row[]>;
  /** How many rows the period holds. */
  count(params: EntryListParams): Promise<{ count?: number }>;
  /** The active leaf accounts the form offers. */
  items(): Promise<AccountItem[]>;
  add(body: Body): Promise<void>;
  update(id: number, body: Body): Promise<void>;
  remove(id: number): Promise<void>;
}

/** The calls of the book at `base`. */
export function entryBook<Row, Body>(base: string): EntryBook<Row, Body> {
  return {
    list: async (params) => listOf<Row>(await ApiClient.get(base, { params: { ...params } })),
    count: async (params) => (await ApiClient.get<{ count?: number }>(`${base}count`, { params: { ...params } })).data,
    items: async () => listOf<AccountItem>(await ApiClient.get(`${base}items`)),
    add: async (body) => {
      await ApiClient.post(base, body);
    },
    update: async (id, body) => {
      await ApiClient.put(`${base}${id}`, body);
    },
    remove: async (id) => {
      await ApiClient.delete(`${base}${id}`);
    },
  };
}
