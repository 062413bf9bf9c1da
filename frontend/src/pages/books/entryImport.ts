// The import loop the offerings and expenses screens share: each row is read
// into the body to post (or refused with its warning), then posted one by one,
// and the counts are summed up for the message bar.
import type { AlertColor } from '@mui/material/Alert';
import { firstCell, sheetRowNumber, type SheetRow } from '../../components/excel/readSheetRows';
import {
  accountChoices,
  linkAccount,
  rowAccountCode,
  type AccountLink,
  type ImportAccount,
} from '../../components/excel/importLinks';
import { replyDetail } from '../../lib/errors';
import { runWriteSeries, type SeriesPlan } from '../../lib/writeSeries';
import { importAmount } from './importCells';

export interface ImportTally {
  successes: number;
  failures: number;
  warnings: string[];
}

export function newTally(): ImportTally {
  return { successes: 0, failures: 0, warnings: [] };
}

/** The message bar after an import: counts, then the first three warnings. */
export function importSummary({ successes, failures, warnings }: ImportTally): { text: string; severity: AlertColor } {
  let text = `업로드 완료: 성공 ${successes}개, 실패 ${failures}개`;
  if (warnings.length > 0) text += `\n${warnings.slice(0, 3).join('\n')}`;
  return { text, severity: failures > 0 ? 'warning' : 'success' };
}

/** The warning of a row the server refused. */
export function postFailureWarning(n: number, error: unknown): string {
  return `행 ${n}: ${replyDetail(error) || '업로드 실패'}`;
}

/** Why a row's account cannot be taken, as the warning after "행 {n}: " says it. */
function accountRefusal(link: Exclude<AccountLink<ImportAccount>, { kind: 'found' }>, item: string, accounts: readonly ImportAccount[]) {
  switch (link.kind) {
    case 'unknown-name':
      return `항목 "${item}" 찾을 수 없음`;
    case 'unknown-code':
      return `계정코드 "${link.code}" 찾을 수 없음`;
    case 'other-name':
      return `계정코드 "${link.code}"(${link.account.account_name}) — 항목 "${item}" 불일치`;
    case 'namesakes':
      return `항목 "${item}" 같은 이름 계정 ${link.candidates.length}개: ${accountChoices(link.candidates, accounts)} — 계정코드(계정코드 열)를 추가하면 정확히 연결됩니다.`;
  }
}

/** What a row reads as: the body to post, or the warning of a refused row. */
export type ImportRowReading = { body: Record<string, unknown> } | { failure: string };

/**
 * The row's account (by its 계정코드, else by its "항목" or "계정" name) and
 * amount, or why the row is refused.
 */
export function accountAndAmount(
  accounts: readonly ImportAccount[],
  row: SheetRow,
  n: number,
): { account: ImportAccount; amount: number } | { failure: string } {
  const item = firstCell(row, '항목', '계정');
  const link = linkAccount(accounts, item, rowAccountCode(row));
  if (link.kind !== 'found') return { failure: `행 ${n}: ${accountRefusal(link, item, accounts)}` };
  const amount = importAmount(row['금액']);
  if (amount === null) return { failure: `행 ${n}: 잘못된 금액` };
  return { account: link.account, amount };
}

/**
 * Posts every row `read` accepts, one after another, as a series of writes
 * (`plan`); `warn` adds a warning that does not refuse the row. A row's
 * number n in the texts is its row in the sheet. Returns the counts and
 * warnings.
 */
export async function postImportRows(
  plan: SeriesPlan,
  rows: readonly SheetRow[],
  post: (body: Record<string, unknown>) => Promise<unknown>,
  read: (row: SheetRow, n: number, warn: (text: string) => void) => ImportRowReading,
): Promise<ImportTally> {
  const tally = newTally();
  await runWriteSeries(plan, rows, (row, index) => `${sheetRowNumber(row, index)}행`, async (row, index, send) => {
    const n = sheetRowNumber(row, index);
    const reading = read(row, n, (text) => tally.warnings.push(text));
    if ('failure' in reading) {
      tally.warnings.push(reading.failure);
      tally.failures += 1;
      return;
    }
    try {
      await send(() => post(reading.body));
      tally.successes += 1;
    } catch (error) {
      tally.failures += 1;
      tally.warnings.push(postFailureWarning(n, error));
    }
  });
  return tally;
}

/**
 * An import as the screen runs it: first the lists the rows are matched
 * against, then the rows; answers the message bar's text and severity.
 */
export async function runImport<L>(
  loadLists: () => Promise<L>,
  importRows: (lists: L) => Promise<ImportTally>,
): Promise<{ text: string; severity: AlertColor }> {
  let lists: L;
  try {
    lists = await loadLists();
  } catch (error) {
    console.error('Excel 업로드 실패', error);
    return { text: 'Excel 업로드 실패', severity: 'error' as const };
  }
  return importSummary(await importRows(lists));
}

