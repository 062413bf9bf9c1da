// Import of offerings and expenses from a workbook on the settlement screen:
// each sheet row becomes one POST of an offering or an expense, one after
// another, linked to its account and member as every import links them; rows
// that cannot be booked are counted and described.
import * as XLSX from '@e965/xlsx';
import type { AlertColor } from '@mui/material/Alert';
import { errorDetail } from '../../lib/errors';
import { runWriteSeries, type SeriesPlan } from '../../lib/writeSeries';
import { textOf } from '../../lib/rows';
import { sheetRowNumber, type SheetRow } from '../../components/excel/readSheetRows';
import {
  accountChoices,
  linkAccount,
  matchMember,
  rowAccountCode,
  type AccountLink,
  type ImportAccount,
  type ImportMember,
} from '../../components/excel/importLinks';
import { listAccounts, type AccountType } from '../../api/accounts';
import { DONATIONS, type DonationSaveBody } from '../../api/donations';
import { EXPENSES, type ExpenseSaveBody } from '../../api/expenses';
import { listMembers } from '../../api/members';

/** The calls the import makes; the screen passes `SETTLEMENT_IMPORT_CALLS`. */
export interface SettlementImportCalls {
  members(): Promise<readonly ImportMember[]>;
  accounts(type: AccountType): Promise<readonly ImportAccount[]>;
  addDonation(body: Record<string, unknown>): Promise<unknown>;
  addExpense(body: Record<string, unknown>): Promise<unknown>;
}

/** The import's calls: the member list, the accounts of a type, and the two books' adds. */
export const SETTLEMENT_IMPORT_CALLS: SettlementImportCalls = {
  members: listMembers,
  accounts: listAccounts,
  // The cells go to the server as the sheet holds them; the server reads and checks them.
  addDonation: (body) => DONATIONS.add(body as DonationSaveBody),
  addExpense: (body) => EXPENSES.add(body as ExpenseSaveBody),
};

export interface ImportResult {
  ok: number;
  failed: number;
  /** The texts of the failed rows and the warnings of the rows kept by a donor's name only, in sheet order. */
  notes: string[];
}

export const SETTLEMENT_IMPORT_COLUMNS = ['구분', '날짜', '계정', '금액'] as const;

const present = (value: unknown) => value !== undefined && value !== null && value !== '';

/** The first of the named cells that holds something, else the fallback. */
function cell(row: SheetRow, names: readonly string[], fallback: unknown = ''): unknown {
  for (const name of names) if (present(row[name])) return row[name];
  return fallback;
}

const text = (value: unknown) => textOf(value).trim();

/**
 * A day as the server takes it. A cell stored as a date reaches us as the
 * spreadsheet's day number; it is written as YYYY-MM-DD. Texts pass trimmed.
 */
export function importDay(value: unknown): string {
  if (typeof value === 'number' && Number.isFinite(value) && value > 0) {
    const day = XLSX.SSF.parse_date_code(value);
    if (day && day.y > 0) {
      const pad = (n: number) => String(n).padStart(2, '0');
      return `${day.y}-${pad(day.m)}-${pad(day.d)}`;
    }
  }
  return text(value);
}

/** 금액 with every comma, white space and 원 taken out, read as a number; an empty cell is 0. */
export function strippedAmount(value: unknown): number {
  return Number(textOf(value).replace(/[,\s원]/g, ''));
}

/**
 * Why a row's account cannot be taken; `side` is 수입 or 지출 and `n` the row's
 * number in the sheet.
 */
function accountRefusal(
  link: Exclude<AccountLink<ImportAccount>, { kind: 'found' }>,
  side: string,
  name: string,
  n: number,
  accounts: readonly ImportAccount[],
): string {
  switch (link.kind) {
    case 'unknown-name':
      return `${side} 계정 "${name}"을 찾을 수 없습니다.`;
    case 'unknown-code':
      return `${n}행: ${side} 계정코드 "${link.code}"을 찾을 수 없습니다.`;
    case 'other-name':
      return `${n}행: 계정 "${name}", 계정코드 "${link.code}"(${link.account.account_name}) — 서로 다른 계정입니다.`;
    case 'namesakes':
      return `${n}행: ${side} 계정 "${name}" ${link.candidates.length}개: ${accountChoices(link.candidates, accounts)} — 계정코드 열에 코드를 적어 주십시오.`;
  }
}

/**
 * Books every row it can, one after another, as a series of writes (`plan`);
 * a failed list load at the start rejects before any row is sent.
 */
export async function importSettlementRows(
  plan: SeriesPlan,
  rows: readonly SheetRow[],
  calls: SettlementImportCalls = SETTLEMENT_IMPORT_CALLS,
): Promise<ImportResult> {
  const [members, incomeAccounts, expenseAccounts] = await Promise.all([
    calls.members(),
    calls.accounts('income'),
    calls.accounts('expense'),
  ]);

  const result: ImportResult = { ok: 0, failed: 0, notes: [] };
  const fail = (message: string) => {
    result.failed += 1;
    result.notes.push(message);
  };

  await runWriteSeries(plan, rows, (row, index) => `${sheetRowNumber(row ?? {}, index)}행`, async (given, index, send) => {
    const row = given ?? {};
    const sheetRow = sheetRowNumber(row, index);
    const kind = text(cell(row, ['구분', '유형', '수입/지출']));
    const date = importDay(cell(row, ['날짜', '일자']));
    const accountName = text(cell(row, ['계정', '계정 과목', '항목']));
    const accountCode = rowAccountCode(row);
    const amount = strippedAmount(row['금액']);

    if (!date || !(accountName || accountCode) || !Number.isFinite(amount)) {
      fail(`${sheetRow}행: 날짜, 계정, 금액을 확인하십시오.`);
      return;
    }

    const side = kind.includes('지출') ? '지출' : kind.includes('수입') || kind.includes('헌금') ? '수입' : null;
    if (!side) {
      fail('구분은 수입 또는 지출이어야 합니다.');
      return;
    }
    const accounts = side === '지출' ? expenseAccounts : incomeAccounts;
    const link = linkAccount(accounts, accountName, accountCode);
    if (link.kind !== 'found') {
      fail(accountRefusal(link, side, accountName, sheetRow, accounts));
      return;
    }
    const account = link.account;

    let add: (body: Record<string, unknown>) => Promise<unknown>;
    let body: Record<string, unknown>;
    if (side === '지출') {
      add = calls.addExpense;
      body = {
        expense_date: date,
        account_id: account.id,
        amount,
        vendor_name: cell(row, ['이름/거래처', '거래처', '부서']),
        description: cell(row, ['내역', '설명', '메모']),
        payment_method: cell(row, ['납입/지급방법', '지급방법'], 'cash'),
        memo: cell(row, ['메모']),
      };
    } else {
      const donor = text(cell(row, ['이름/거래처', '헌금자', '성명', '이름'], '무명'));
      const { member, warning } = matchMember(row, donor, members, sheetRow);
      if (warning) result.notes.push(warning);
      add = calls.addDonation;
      body = {
        donation_date: date,
        member_id: member ? member.id : null,
        donor_name: donor,
        account_id: account.id,
        amount,
        payment_method: cell(row, ['납입/지급방법', '납입방법'], 'cash'),
        worship_service: cell(row, ['예배구분'], null),
        memo: cell(row, ['메모']),
      };
    }

    try {
      await send(() => add(body));
      result.ok += 1;
    } catch (error) {
      fail(`${sheetRow}행: ${errorDetail(error)}`);
    }
  });
  return result;
}

/** The snackbar after an import: counts, then up to five texts of failed rows and namesake warnings. */
export function importNotice(result: ImportResult): { severity: AlertColor; text: string } {
  let message = `엑셀 불러오기 완료: 성공 ${result.ok}건, 실패 ${result.failed}건`;
  if (result.notes.length > 0) message += `\n${result.notes.slice(0, 5).join('\n')}`;
  return { severity: result.failed > 0 ? 'warning' : 'success', text: message };
}
