// Texts and rules of the annual donation receipt (official A4 form).

import { DEFAULT_LEGAL_BASIS, type ChurchProfile } from '../../api/church';
import type { ReceiptSaveBody } from '../../api/receipts';

/** Deduction basis printed when the church profile names none. */
export { DEFAULT_LEGAL_BASIS };

export const FORM_LINE = '■ 법인세법 시행규칙 [별지 제63호의3서식] <개정 2021. 3. 16.>';
export const CONFIRM_PRINTED = [
  '인쇄가 실제로 완료되었습니까?',
  '취소했거나 출력하지 않았다면 [취소]를 누르세요.',
  '[확인]을 누를 때만 일련번호가 저장됩니다.',
].join('\n');

export interface ReceiptMember {
  id: number;
  name?: string | null;
  member_code?: string | null;
  phone?: string | null;
  birth_date?: string | null;
  address?: string | null;
  resident_number?: string | null;
}

/** The parts of the church profile a receipt prints. */
export type ReceiptChurch = Pick<ChurchProfile, 'name' | 'pastor' | 'address' | 'registration_number' | 'legal_basis'>;

export const EMPTY_PROFILE: ReceiptChurch = {
  name: '',
  pastor: '',
  address: '',
  registration_number: '',
  legal_basis: '',
};

const text = (value: unknown) => (typeof value === 'string' ? value : value == null ? '' : String(value));

/** The profile reply with every field as text ('' when missing). */
export function readProfile(data: unknown): ReceiptChurch {
  const row = (data && typeof data === 'object' ? data : {}) as Record<string, unknown>;
  return {
    name: text(row.name),
    pastor: text(row.pastor),
    address: text(row.address),
    registration_number: text(row.registration_number),
    legal_basis: text(row.legal_basis),
  };
}

/** The caption under a member's name in the member list. */
export function memberCaption(member: ReceiptMember): string {
  const parts = [
    member.member_code ? `코드 ${member.member_code}` : '',
    member.phone ? `전화 ${member.phone}` : '',
    member.birth_date ? `생년 ${member.birth_date}` : '',
    member.address ? text(member.address) : '',
  ].filter(Boolean);
  return parts.length ? parts.join(' · ') : '교인 정보 없음';
}

/** The default year and the seven before it, newest first. */
export function yearOptions(year: number): number[] {
  return Array.from({ length: 8 }, (_, k) => year - k);
}

export function firstSerial(year: number | string): string {
  return `${year}-0001`;
}

export function donationDate(year: number | string): string {
  return `${year}.12.31.`;
}

/** The date under the statements, e.g. "2024 년 3 월 5 일". */
export function statementDate(date: Date = new Date()): string {
  return `${date.getFullYear()} 년 ${date.getMonth() + 1} 월 ${date.getDate()} 일`;
}

/** Amounts on the form: an empty value is written as 0. */
export function receiptAmount(value: unknown, format: (n: number) => string): string {
  const n = Number(value);
  return format(value == null || value === '' || !Number.isFinite(n) ? 0 : n);
}

export function legalBasisOf(profile: ReceiptChurch): string {
  return profile.legal_basis || DEFAULT_LEGAL_BASIS;
}

export function recipientOf(profile: ReceiptChurch): string {
  return profile.pastor || profile.name;
}

export function receiptSaveBody(
  year: number,
  member: ReceiptMember,
  total: number,
  serial: string,
  issueDate: string,
): ReceiptSaveBody {
  return {
    tax_year: year,
    member_id: member.id,
    total_amount: total,
    receipt_number: serial,
    issue_date: issueDate,
    memo: `${text(member.name)} ${year}년 기부금영수증`,
  };
}

/** The number to show from a next-serial reply, else the fallback. */
export function serialFromReply(data: unknown, fallback: string): string {
  const next = data && typeof data === 'object' ? (data as { next_number?: unknown }).next_number : undefined;
  return typeof next === 'string' && next ? next : fallback;
}

/** Widths of the eight columns of the donation table. */
export const DONATION_COLUMN_WIDTHS = ['12%', '8%', '10%', '15%', '18%', '10%', '10%', '17%'];
