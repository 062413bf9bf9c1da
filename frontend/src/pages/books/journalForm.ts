// The manual journal entry form: its lines, totals, checks and request body,
// and the texts the journal list shows for an entry's type and review flag.
import type { JournalSaveRequest } from '../../api/journal';
import type { AccountRow } from '../../api/accounts';

export interface JournalLineForm {
  account_id: string;
  debit_amount: string;
  credit_amount: string;
  description: string;
}

export interface JournalForm {
  entry_date: string;
  description: string;
  entries: JournalLineForm[];
}

/** What an account choice shows of an account of the chart. */
export type JournalAccount = Pick<AccountRow, 'id' | 'account_code' | 'account_name'> & { level?: number | null };

export interface AccountChoice {
  kind: 'none' | 'heading' | 'account';
  value: string;
  label: string;
}

export type Severity = 'success' | 'info' | 'warning' | 'error';

export interface FormProblem {
  text: string;
  severity: Severity;
}

/** Two totals closer than this count as balanced. */
export const BALANCE_TOLERANCE = 0.01;

export const emptyLine = (): JournalLineForm => ({ account_id: '', debit_amount: '', credit_amount: '', description: '' });

export function newJournalForm(today: string): JournalForm {
  return { entry_date: today, description: '', entries: [emptyLine(), emptyLine()] };
}

/** An amount field as a number: empty or unreadable text counts 0. */
export function readAmount(text: string | null | undefined): number {
  const value = Number.parseFloat(String(text ?? ''));
  return Number.isFinite(value) ? value : 0;
}

export interface JournalTotals {
  debit: number;
  credit: number;
  difference: number;
  balanced: boolean;
  filled: boolean;
}

export function journalTotals(lines: readonly JournalLineForm[]): JournalTotals {
  let debit = 0;
  let credit = 0;
  let filled = false;
  for (const line of lines) {
    const d = readAmount(line.debit_amount);
    const c = readAmount(line.credit_amount);
    debit += d;
    credit += c;
    if (line.account_id && (d > 0 || c > 0)) filled = true;
  }
  const difference = Math.abs(debit - credit);
  return { debit, credit, difference, balanced: difference < BALANCE_TOLERANCE, filled };
}

/** What stops the form from being sent, in the order the user is told; null when it may go. */
export function journalFormProblem(form: JournalForm): FormProblem | null {
  if (!form.description.trim()) return { text: '적요를 입력하세요.', severity: 'warning' };
  const totals = journalTotals(form.entries);
  if (!totals.filled) return { text: '최소 하나의 분개 항목을 입력하세요.', severity: 'warning' };
  if (!totals.balanced) return { text: '차변 합계와 대변 합계가 일치하지 않습니다.', severity: 'error' };
  return null;
}

/** The body of POST /api/journal/: only lines with an account, in their order. */
export function journalRequest(form: JournalForm): JournalSaveRequest {
  return {
    entry_date: form.entry_date,
    description: form.description.trim(),
    entries: form.entries
      .filter((line) => line.account_id)
      .map((line) => ({
        account_id: Number(line.account_id),
        debit_amount: readAmount(line.debit_amount),
        credit_amount: readAmount(line.credit_amount),
        description: line.description || '',
      })),
  };
}

const IDEOGRAPHIC_SPACE = '\u3000';

export function accountChoiceLabel(account: JournalAccount): string {
  const indent = Math.max(0, (Number(account.level) || 1) - 1);
  return `${IDEOGRAPHIC_SPACE.repeat(indent)}${account.account_code} ${account.account_name}`;
}

/** "—" for no account, then the income and the expense accounts under their headings. */
export function accountChoices(income: readonly JournalAccount[], expense: readonly JournalAccount[]): AccountChoice[] {
  const choices: AccountChoice[] = [{ kind: 'none', value: '', label: '—' }];
  const group = (typeLabel: string, accounts: readonly JournalAccount[]) => {
    choices.push({ kind: 'heading', value: `heading-${typeLabel}`, label: `── ${typeLabel} ──` });
    for (const account of accounts) {
      choices.push({ kind: 'account', value: String(account.id), label: accountChoiceLabel(account) });
    }
  };
  group('수입', income);
  group('지출', expense);
  return choices;
}

const ENTRY_TYPE_LABELS: Record<string, string> = { income: '수입', expense: '지출', transfer: '대체' };

export function entryTypeLabel(type: unknown): string {
  return typeof type === 'string' && Object.hasOwn(ENTRY_TYPE_LABELS, type) ? ENTRY_TYPE_LABELS[type] : '수동';
}

export function reviewLabel(isApproved: unknown): string {
  return Number(isApproved) ? '검토완료' : '검토중';
}
