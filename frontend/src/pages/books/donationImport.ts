// Offerings from a workbook: each row is linked to a member (by code, else by
// a unique name, else by name and phone) and to an income account by name,
// then posted one by one.
import type { SheetRow } from '../../components/excel/readSheetRows';
import { DEFAULT_PAYMENT_METHOD } from '../../api/entries';
import { firstCell } from './importCells';
import { accountAndAmount, postImportRows, type AccountListRow, type ImportTally } from './entryImport';

export interface ImportMember {
  id: number;
  name: string | null;
  member_code?: string | null;
  phone?: string | null;
}

const digits = (text: string | null | undefined) => (text ?? '').replace(/\D/g, '');

/** The member a row names, and the namesake warning when it cannot tell. */
export function matchMember(
  row: SheetRow,
  name: string,
  members: readonly ImportMember[],
  n: number,
): { member: ImportMember | undefined; warning?: string } {
  const code = firstCell(row, '교인번호', 'member_code');
  if (code) {
    const byCode = members.find((member) => member.member_code === code);
    if (byCode) return { member: byCode };
  }
  const namesakes = members.filter((member) => member.name === name);
  if (namesakes.length === 1) return { member: namesakes[0] };
  if (namesakes.length < 2) return { member: undefined };
  const phone = digits(firstCell(row, '전화번호', 'phone'));
  if (phone) {
    const samePhone = namesakes.filter((member) => digits(member.phone) === phone);
    if (samePhone.length === 1) return { member: samePhone[0] };
  }
  return {
    member: undefined,
    warning: `행 ${n}: "${name}" 동명이인 ${namesakes.length}명 — 교인번호(교인번호 열) 또는 전화번호(전화번호 열)를 추가하면 정확히 연결됩니다. 이름만 저장합니다.`,
  };
}

/** Posts every acceptable row; returns the counts and warnings. */
export function importDonationRows(
  rows: readonly SheetRow[],
  members: readonly ImportMember[],
  accounts: readonly AccountListRow[],
  post: (body: Record<string, unknown>) => Promise<unknown>,
): Promise<ImportTally> {
  return postImportRows(rows, post, (row, n, warn) => {
    const name = firstCell(row, '성명', '헌금자');
    const { member, warning } = matchMember(row, name, members, n);
    if (warning) warn(warning);
    if (!member && !name) return { failure: `행 ${n}: 성명 누락` };
    const read = accountAndAmount(accounts, row, n);
    if ('failure' in read) return read;
    const body: Record<string, unknown> = {
      donation_date: row['날짜'],
      member_id: member ? member.id : null,
      account_id: read.account.id,
      amount: read.amount,
      payment_method: firstCell(row, '납입방법') || DEFAULT_PAYMENT_METHOD,
      worship_service: firstCell(row, '예배구분') || null,
      memo: firstCell(row, '메모'),
    };
    if (name) body.donor_name = name;
    return { body };
  });
}
