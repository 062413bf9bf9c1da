// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ApiError } from '../../lib/api';
import { donationFormFrom, donationSaveBody, donorFollowsMember, type DonationForm } from './donationForm';
import { expenseFormFrom, expenseSaveBody, type ExpenseForm } from './expenseForm';
import { saveFailureText, wholeAmount } from './entryForm';
import { importSummary } from './entryImport';
import { PAYMENT_METHODS } from '../../api/entries';

const donation = (over: Partial<DonationForm> = {}): DonationForm => ({
  ...donationFormFrom(null, new Date(2024, 2, 5, 12)),
  item_id: '7',
  account_id: '7',
  amount: '10000',
  ...over,
});

const expense = (over: Partial<ExpenseForm> = {}): ExpenseForm => ({
  ...expenseFormFrom(null, new Date(2024, 2, 5, 12)),
  item_id: '9',
  account_id: '9',
  amount: '10000',
  ...over,
});

describe('payment methods', () => {
  it('offers the five methods in order', () => {
    expect(PAYMENT_METHODS.map((m) => `${m.value}:${m.label}`)).toEqual([
      'cash:현금',
      'card:카드',
      'bank_transfer:계좌이체',
      'check:수표',
      'other:기타',
    ]);
  });
});

describe('amount rules', () => {
  it.each([
    ['1500.7', 1500],
    ['0.5', 0],
    ['1e3', 1000],
    ['20000', 20000],
    ['', 0],
  ])('whole amount of %j is %d', (text, amount) => {
    expect(wholeAmount(text)).toBe(amount);
  });
});

describe('offering form', () => {
  it('starts a new offering on the day given, in cash, otherwise empty', () => {
    expect(donationFormFrom(null, new Date(2024, 2, 5, 0, 30))).toEqual({
      date: '2024-03-05',
      member_id: '',
      donor_name: '',
      item_id: '',
      account_id: '',
      amount: '',
      payment_method: 'cash',
      worship_service: '',
      memo: '',
    });
  });

  it('fills a change from the row with its fallbacks', () => {
    expect(
      donationFormFrom({
        id: 3,
        date: null,
        donation_date: '2024-01-07',
        member_id: 12,
        donor_name: null,
        member_name: '홍길동',
        account_id: 5,
        amount: 1500.5,
        payment_method: null,
        worship_service: null,
        memo: null,
      }),
    ).toEqual({
      date: '2024-01-07',
      member_id: '12',
      donor_name: '홍길동',
      item_id: '5',
      account_id: '5',
      amount: '1500.5',
      payment_method: 'cash',
      worship_service: '',
      memo: '',
    });
  });

  it.each([
    [{ item_id: '' }, '헌금 항목을 선택해주세요'],
    [{ item_id: '', amount: '' }, '헌금 항목을 선택해주세요'],
    [{ amount: '' }, '금액을 입력해주세요'],
    [{ amount: '0' }, '금액을 입력해주세요'],
    [{ amount: '-5' }, '금액을 입력해주세요'],
    [{ amount: 'abc' }, '금액을 입력해주세요'],
  ])('refuses %j with %j', (over, error) => {
    expect(donationSaveBody(donation(over))).toEqual({ error });
  });

  it('sends whole amounts, null member and service when empty, empty memo', () => {
    expect(donationSaveBody(donation({ amount: '1500.7' }))).toEqual({
      body: {
        donation_date: '2024-03-05',
        member_id: null,
        donor_name: '',
        account_id: 7,
        amount: 1500,
        payment_method: 'cash',
        worship_service: null,
        memo: '',
      },
    });
    const body = donationSaveBody(donation({ amount: '0.5', member_id: '4', worship_service: '주일예배', memo: 'm' }));
    expect(body).toMatchObject({ body: { amount: 0, member_id: 4, worship_service: '주일예배', memo: 'm' } });
  });
});

describe('expense form', () => {
  it('fills a change from the row: department stands in for the payee', () => {
    expect(
      expenseFormFrom({ id: 1, expense_date: '2024-02-02', vendor_name: '', department: '교육부', account_id: 9 }),
    ).toMatchObject({ date: '2024-02-02', vendor_name: '교육부', description: '', item_id: '9', payment_method: 'cash' });
  });

  it.each([
    [{ item_id: '' }, '지출 항목을 선택해주세요'],
    [{ amount: '0' }, '금액을 입력해주세요'],
  ])('refuses %j with %j', (over, error) => {
    expect(expenseSaveBody(expense(over))).toEqual({ error });
  });

  it('sends empty payee and description as empty text', () => {
    expect(expenseSaveBody(expense({ amount: '99.9', payment_method: 'card' }))).toEqual({
      body: {
        expense_date: '2024-03-05',
        vendor_name: '',
        description: '',
        account_id: 9,
        amount: 99,
        payment_method: 'card',
        memo: '',
      },
    });
  });
});

describe('texts', () => {
  it('names the failed save and carries the server text', () => {
    expect(saveFailureText(false, new ApiError('amount must be greater than 0'))).toBe(
      '등록 실패: amount must be greater than 0',
    );
    expect(saveFailureText(true, new Error('boom'))).toBe('수정 실패: boom');
  });

  it('summarises an import with at most three warnings', () => {
    expect(importSummary({ successes: 2, failures: 0, warnings: [] })).toEqual({
      text: '업로드 완료: 성공 2개, 실패 0개',
      severity: 'success',
    });
    expect(importSummary({ successes: 1, failures: 0, warnings: ['a'] }).severity).toBe('success');
    expect(importSummary({ successes: 0, failures: 4, warnings: ['a', 'b', 'c', 'd'] })).toEqual({
      text: '업로드 완료: 성공 0개, 실패 4개\na\nb\nc',
      severity: 'warning',
    });
  });
});

describe('the donor name follows the chosen member', () => {
  const names: Record<string, string> = { '1': '홍길동', '2': '이영희' };
  const nameOf = (id: string) => names[id];
  it.each([
    ['the previous member\'s name', '1', '홍길동', '2', '이영희'],
    ['an empty name', '1', '', '2', '이영희'],
    ['an empty name, no member before', '', '  ', '1', '홍길동'],
    ['the previous member\'s name, 직접 입력 chosen', '1', '홍길동', '', ''],
    ['a typed name', '1', '홍길순', '2', '홍길순'],
    ['a typed name, no member before', '', '무명', '2', '무명'],
  ])('%s', (_, before, donor, chosen, after) => {
    const previous = donation({ member_id: before, donor_name: donor });
    const next = { ...previous, member_id: chosen };
    expect(donorFollowsMember(previous, next, nameOf).donor_name).toBe(after);
  });

  it('leaves the form alone when another field changes', () => {
    const previous = donation({ member_id: '1', donor_name: '홍길동' });
    const next = { ...previous, memo: '감사' };
    expect(donorFollowsMember(previous, next, nameOf)).toBe(next);
  });
});
