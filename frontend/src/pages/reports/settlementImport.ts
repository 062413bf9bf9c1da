// Import of offerings and expenses from a workbook on the settlement screen:
// each sheet row becomes one POST of an offering or an expense, one after
// another; rows that cannot be booked are counted and described.
import * as XLSX from '@e965/xlsx';
import type { AlertColor } from '@mui/material/Alert';
import { errorDetail } from '../../lib/errors';
import { textOf } from '../../lib/rows';
import type { SheetRow } from '../../components/excel/readSheetRows';
import { listAccounts, type AccountRow, type AccountType } from '../../api/accounts';
import { DONATIONS, type DonationSaveBody } from '../../api/donations';
import { EXPENSES, type ExpenseSaveBody } from '../../api/expenses';
import { listMembers, type MemberRow } from '../../api/members';

/** What the import reads of an account of the chart. */
export type ImportAccount = Pick<AccountRow, 'id' | 'account_name' | 'level'>;

/** What the import reads of a member. */
export type ImportMember = Pick<MemberRow, 'id' | 'name'>;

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
  failures: string[];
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

/** The account of that name, preferring a 목 (level 3) account. */
export function findAccount(accounts: readonly ImportAccount[], name: string): ImportAccount | undefined {
  const named = accounts.filter((account) => account.account_name === name);
  return named.find((account) => Number(account.level) === 3) ?? named[0];
}

/** Books every row it can; a failed list load at the start rejects before any row is sent. */
export async function importSettlementRows(
  rows: readonly SheetRow[],
  calls: SettlementImportCalls = SETTLEMENT_IMPORT_CALLS,
): Promise<ImportResult> {
  const [members, incomeAccounts, expenseAccounts] = await Promise.all([
    calls.members(),
    calls.accounts('income'),
    calls.accounts('expense'),
  ]);

  const result: ImportResult = { ok: 0, failed: 0, failures: [] };
  const fail = (message: string) => {
    result.failed += 1;
    result.failures.push(message);
  };

  for (let index = 0; index < rows.length; index += 1) {
    const row = rows[index] ?? {};
    const sheetRow = index + 2;
    const kind = text(cell(row, ['구분', '유형', '수입/지출']));
    const date = importDay(cell(row, ['날짜', '일자']));
    const accountName = text(cell(row, ['계정', '계정 과목', '항목']));
    const amount = strippedAmount(row['금액']);

    if (!date || !accountName || !Number.isFinite(amount)) {
      fail(`${sheetRow}행: 날짜, 계정, 금액을 확인하십시오.`);
      continue;
    }

    let add: (body: Record<string, unknown>) => Promise<unknown>;
    let body: Record<string, unknown>;
    if (kind.includes('지출')) {
      const account = findAccount(expenseAccounts, accountName);
      if (!account) {
        fail(`지출 계정 "${accountName}"을 찾을 수 없습니다.`);
        continue;
      }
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
    } else if (kind.includes('수입') || kind.includes('헌금')) {
      const account = findAccount(incomeAccounts, accountName);
      if (!account) {
        fail(`수입 계정 "${accountName}"을 찾을 수 없습니다.`);
        continue;
      }
      const donor = text(cell(row, ['이름/거래처', '헌금자', '성명', '이름'], '무명'));
      const member = members.find((m) => m.name === donor);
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
    } else {
      fail('구분은 수입 또는 지출이어야 합니다.');
      continue;
    }

    try {
      await add(body);
      result.ok += 1;
    } catch (error) {
      fail(`${sheetRow}행: ${errorDetail(error)}`);
    }
  }
  return result;
}

/** The snackbar after an import: counts, then up to five failure texts. */
export function importNotice(result: ImportResult): { severity: AlertColor; text: string } {
  let message = `엑셀 불러오기 완료: 성공 ${result.ok}건, 실패 ${result.failed}건`;
  if (result.failed > 0) message += `\n${result.failures.slice(0, 5).join('\n')}`;
  return { severity: result.failed > 0 ? 'warning' : 'success', text: message };
}
