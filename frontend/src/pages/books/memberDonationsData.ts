// Texts and sums of the per-member offering screen.
import type { DataTableColumn } from '../../components/DataTable';
import type { ExportColumn } from '../../components/excel/exportWorkbook';
import { formatWon } from '../../lib/format';
import type { MemberRow } from '../../api/members';

/** What the member select shows of a member. */
export type MemberChoice = Pick<MemberRow, 'id' | 'name'> & Partial<Pick<MemberRow, 'phone' | 'address'>>;

export function memberChoiceLabel(member: MemberChoice): string {
  return `${member.name} (${member.phone || '연락처 없음'})`;
}

const PAYMENT_LABELS: Record<string, string> = { cash: '현금', bank_transfer: '계좌이체', check: '수표' };

export function paymentMethodLabel(value: unknown): string {
  if (value === null || value === undefined || value === '') return '-';
  const code = String(value);
  return Object.hasOwn(PAYMENT_LABELS, code) ? PAYMENT_LABELS[code] : code;
}

export interface MemberDonationSummary {
  total_amount: number;
  donation_count: number;
}

export function memberDonationSummary(rows: readonly { amount?: unknown }[]): MemberDonationSummary {
  return {
    total_amount: rows.reduce((sum, row) => sum + (Number(row.amount) || 0), 0),
    donation_count: rows.length,
  };
}

/** "평균: " and the whole-won average, 0원 when nothing was given. */
export function averageText(summary: MemberDonationSummary): string {
  const average = summary.donation_count > 0 ? formatWon(Math.round(summary.total_amount / summary.donation_count)) : '0원';
  return `평균: ${average}`;
}

const textOrDash = (value: unknown) => (value === null || value === undefined || value === '' ? '-' : String(value));

export const MEMBER_DONATION_FORMATTERS = {
  amount: (value: unknown) => formatWon(Number(value) || 0),
  worship_service: textOrDash,
  payment_method: paymentMethodLabel,
  memo: textOrDash,
};

export const MEMBER_DONATION_COLUMNS: DataTableColumn[] = [
  { id: 'donation_date', label: '날짜', align: 'center' },
  { id: 'account_name', label: '헌금 항목', breakWords: true },
  { id: 'amount', label: '금액', align: 'right' },
  { id: 'worship_service', label: '예배', align: 'center' },
  { id: 'payment_method', label: '납부방법', align: 'center' },
  { id: 'memo', label: '메모', breakWords: true },
];

export const MEMBER_DONATION_EXPORT_COLUMNS: ExportColumn[] = [
  { id: 'donation_date', label: '날짜' },
  { id: 'account_name', label: '항목' },
  { id: 'amount', label: '금액' },
  { id: 'worship_service', label: '예배' },
  { id: 'payment_method', label: '방법' },
  { id: 'memo', label: '메모' },
];
