import { describe, expect, it } from 'vitest';
import {
  accountChoices,
  entryTypeLabel,
  journalFormProblem,
  journalRequest,
  journalTotals,
  newJournalForm,
  reviewLabel,
  type JournalLineForm,
} from './journalForm';

const line = (account_id: string, debit_amount = '', credit_amount = '', description = ''): JournalLineForm => ({
  account_id,
  debit_amount,
  credit_amount,
  description,
});

describe('journal form', () => {
  it('starts with the given day, no description and two empty lines', () => {
    const form = newJournalForm('2025-03-04');
    expect(form).toEqual({ entry_date: '2025-03-04', description: '', entries: [line(''), line('')] });
  });

  it.each([
    ['debit only', [line('1', '1000'), line('')], { debit: 1000, credit: 0, filled: true, balanced: false }],
    ['balanced', [line('1', '1000'), line('2', '', '1000')], { debit: 1000, credit: 1000, filled: true, balanced: true }],
    ['just inside the tolerance', [line('1', '100'), line('2', '', '100.009')], { filled: true, balanced: true }],
    ['at the tolerance', [line('1', '100'), line('2', '', '100.01')], { filled: true, balanced: false }],
    ['amounts without account', [line('', '500', '500'), line('')], { debit: 500, credit: 500, filled: false }],
    ['account without amounts', [line('3'), line('4')], { debit: 0, credit: 0, filled: false, balanced: true }],
    ['unreadable amounts count 0', [line('1', 'abc', '-'), line('')], { debit: 0, credit: 0, filled: false }],
  ])('totals: %s', (_name, lines, expected) => {
    expect(journalTotals(lines)).toMatchObject(expected);
  });

  it('tells the first problem in order: description, filled, balanced', () => {
    const base = { entry_date: '2025-01-01', entries: [line('1', '1000'), line('2', '', '900')] };
    expect(journalFormProblem({ ...base, description: '   ' })).toEqual({ text: '적요를 입력하세요.', severity: 'warning' });
    expect(journalFormProblem({ ...base, description: '조정', entries: [line(''), line('')] })).toEqual({
      text: '최소 하나의 분개 항목을 입력하세요.',
      severity: 'warning',
    });
    expect(journalFormProblem({ ...base, description: '조정' })).toEqual({
      text: '차변 합계와 대변 합계가 일치하지 않습니다.',
      severity: 'error',
    });
    expect(
      journalFormProblem({ ...base, description: '조정', entries: [line('1', '1000'), line('2', '', '1000')] }),
    ).toBeNull();
  });

  it('sends only lines with an account, amounts as numbers and the description trimmed', () => {
    const body = journalRequest({
      entry_date: '2025-02-03',
      description: '  결산조정 ',
      entries: [line('7', '1500.5', '', '첫 줄'), line('', '99', '99', '빠짐'), line('8', '', '1500.5'), line('9')],
    });
    expect(body).toEqual({
      entry_date: '2025-02-03',
      description: '결산조정',
      entries: [
        { account_id: 7, debit_amount: 1500.5, credit_amount: 0, description: '첫 줄' },
        { account_id: 8, debit_amount: 0, credit_amount: 1500.5, description: '' },
        { account_id: 9, debit_amount: 0, credit_amount: 0, description: '' },
      ],
    });
  });

  it('offers no account, then income and expense accounts under headings, indented by level', () => {
    const choices = accountChoices(
      [
        { id: 1, account_code: '010000', account_name: '헌금', level: 1 },
        { id: 2, account_code: '010101', account_name: '주일헌금', level: 3 },
      ],
      [{ id: 5, account_code: '020100', account_name: '인건비', level: 2 }],
    );
    expect(choices).toEqual([
      { kind: 'none', value: '', label: '—' },
      { kind: 'heading', value: 'heading-수입', label: '── 수입 ──' },
      { kind: 'account', value: '1', label: '010000 헌금' },
      { kind: 'account', value: '2', label: '\u3000\u3000010101 주일헌금' },
      { kind: 'heading', value: 'heading-지출', label: '── 지출 ──' },
      { kind: 'account', value: '5', label: '\u3000020100 인건비' },
    ]);
  });

  it.each([
    ['income', '수입'],
    ['expense', '지출'],
    ['transfer', '대체'],
    ['manual', '수동'],
    ['adjust', '수동'],
    ['constructor', '수동'],
    [null, '수동'],
  ])('entry type %s reads %s', (type, label) => {
    expect(entryTypeLabel(type)).toBe(label);
  });

  it.each([
    [1, '검토완료'],
    [0, '검토중'],
    [null, '검토중'],
  ])('review flag %s reads %s', (flag, label) => {
    expect(reviewLabel(flag)).toBe(label);
  });
});
