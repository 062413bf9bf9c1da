// Expenses from a workbook: each row is linked to an expense account by name,
// then posted one by one.
import type { SheetRow } from '../../components/excel/readSheetRows';
import {
  DEFAULT_PAYMENT_METHOD,
  findAccountByName,
  firstCell,
  importAmount,
  newTally,
  postFailureWarning,
  type AccountListRow,
  type ImportTally,
} from './entryShared';

/** Posts every acceptable row; returns the counts and warnings. */
export async function importExpenseRows(
  rows: readonly SheetRow[],
  accounts: readonly AccountListRow[],
  post: (body: Record<string, unknown>) => Promise<unknown>,
): Promise<ImportTally> {
  const tally = newTally();
  for (const [index, row] of rows.entries()) {
    const n = index + 1;
    const { item, account } = findAccountByName(accounts, row);
    if (!account) {
      tally.warnings.push(`행 ${n}: 항목 "${item}" 찾을 수 없음`);
      tally.failures += 1;
      continue;
    }
    const amount = importAmount(row['금액']);
    if (amount === null) {
      tally.warnings.push(`행 ${n}: 잘못된 금액`);
      tally.failures += 1;
      continue;
    }
    try {
      await post({
        expense_date: row['날짜'],
        account_id: account.id,
        amount,
        vendor_name: firstCell(row, '거래처', '부서'),
        description: firstCell(row, '내역', '메모'),
        payment_method: firstCell(row, '지급방법') || DEFAULT_PAYMENT_METHOD,
        memo: firstCell(row, '메모'),
      });
      tally.successes += 1;
    } catch (error) {
      tally.failures += 1;
      tally.warnings.push(postFailureWarning(n, error));
    }
  }
  return tally;
}
