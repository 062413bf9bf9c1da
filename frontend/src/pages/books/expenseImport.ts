// Expenses from a workbook: each row is linked to an expense account (by code,
// else by a unique name), then posted one by one.
import { firstCell, type SheetRow } from '../../components/excel/readSheetRows';
import type { ImportAccount } from '../../components/excel/importLinks';
import { DEFAULT_PAYMENT_METHOD } from '../../api/entries';
import type { SeriesPlan } from '../../lib/writeSeries';
import { accountAndAmount, postImportRows, type ImportTally } from './entryImport';

/** Posts every acceptable row; returns the counts and warnings. */
export function importExpenseRows(
  plan: SeriesPlan,
  rows: readonly SheetRow[],
  accounts: readonly ImportAccount[],
  post: (body: Record<string, unknown>) => Promise<unknown>,
): Promise<ImportTally> {
  return postImportRows(plan, rows, post, (row, n) => {
    const read = accountAndAmount(accounts, row, n);
    if ('failure' in read) return read;
    return {
      body: {
        expense_date: row['날짜'],
        account_id: read.account.id,
        amount: read.amount,
        vendor_name: firstCell(row, '거래처', '부서'),
        description: firstCell(row, '내역', '메모'),
        payment_method: firstCell(row, '지급방법') || DEFAULT_PAYMENT_METHOD,
        memo: firstCell(row, '메모'),
      },
    };
  });
}
