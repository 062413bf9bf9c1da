// Offerings from a workbook: each row is linked to a member (by code, else by
// a unique name, else by name and phone) and to an income account (by code,
// else by a unique name), then posted one by one.
import { firstCell, type SheetRow } from '../../components/excel/readSheetRows';
import { matchMember, type ImportAccount, type ImportMember } from '../../components/excel/importLinks';
import { DEFAULT_PAYMENT_METHOD } from '../../api/entries';
import type { SeriesPlan } from '../../lib/writeSeries';
import { accountAndAmount, postImportRows, type ImportTally } from './entryImport';

/** Posts every acceptable row; returns the counts and warnings. */
export function importDonationRows(
  plan: SeriesPlan,
  rows: readonly SheetRow[],
  members: readonly ImportMember[],
  accounts: readonly ImportAccount[],
  post: (body: Record<string, unknown>) => Promise<unknown>,
): Promise<ImportTally> {
  return postImportRows(plan, rows, post, (row, n, warn) => {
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
