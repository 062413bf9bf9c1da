// The import loop the offerings and expenses screens share: each row is read
// into the body to post (or refused with its warning), then posted one by one.
import type { SheetRow } from '../../components/excel/readSheetRows';
import {
  findAccountByName,
  importAmount,
  importSummary,
  newTally,
  postFailureWarning,
  type AccountListRow,
  type ImportTally,
  type Notice,
} from './entryShared';

/** What a row reads as: the body to post, or the warning of a refused row. */
export type ImportRowReading = { body: Record<string, unknown> } | { failure: string };

/** The row's account (by its item name) and amount, or why the row is refused. */
export function accountAndAmount(
  accounts: readonly AccountListRow[],
  row: SheetRow,
  n: number,
): { account: AccountListRow; amount: number } | { failure: string } {
  const { item, account } = findAccountByName(accounts, row);
  if (!account) return { failure: `행 ${n}: 항목 "${item}" 찾을 수 없음` };
  const amount = importAmount(row['금액']);
  if (amount === null) return { failure: `행 ${n}: 잘못된 금액` };
  return { account, amount };
}

/**
 * Posts every row `read` accepts; `warn` adds a warning that does not refuse
 * the row. Returns the counts and warnings.
 */
export async function postImportRows(
  rows: readonly SheetRow[],
  post: (body: Record<string, unknown>) => Promise<unknown>,
  read: (row: SheetRow, n: number, warn: (text: string) => void) => ImportRowReading,
): Promise<ImportTally> {
  const tally = newTally();
  for (const [index, row] of rows.entries()) {
    const n = index + 1;
    const reading = read(row, n, (text) => tally.warnings.push(text));
    if ('failure' in reading) {
      tally.warnings.push(reading.failure);
      tally.failures += 1;
      continue;
    }
    try {
      await post(reading.body);
      tally.successes += 1;
    } catch (error) {
      tally.failures += 1;
      tally.warnings.push(postFailureWarning(n, error));
    }
  }
  return tally;
}

/**
 * An import as the screen runs it: first the lists the rows are matched
 * against, then the rows; answers the message bar's text and severity.
 */
export async function runImport<L>(
  loadLists: () => Promise<L>,
  importRows: (lists: L) => Promise<ImportTally>,
): Promise<Pick<Notice, 'text' | 'severity'>> {
  let lists: L;
  try {
    lists = await loadLists();
  } catch (error) {
    console.error('Excel 업로드 실패', error);
    return { text: 'Excel 업로드 실패', severity: 'error' as const };
  }
  return importSummary(await importRows(lists));
}

