import { describe, expect, it } from 'vitest';
import { averageText, memberChoiceLabel, memberDonationSummary, paymentMethodLabel } from './memberDonationsData';

describe('per-member offerings', () => {
  it('labels members with their phone or 연락처 없음', () => {
    expect(memberChoiceLabel({ id: 1, name: '김철수', phone: '010-1234-5678' })).toBe('김철수 (010-1234-5678)');
    expect(memberChoiceLabel({ id: 2, name: '이영희', phone: '' })).toBe('이영희 (연락처 없음)');
  });

  it.each([
    ['cash', '현금'],
    ['bank_transfer', '계좌이체'],
    ['check', '수표'],
    ['card', 'card'],
    ['transfer', 'transfer'],
    ['other', 'other'],
    ['', '-'],
    [null, '-'],
  ])('payment method %s reads %s', (code, label) => {
    expect(paymentMethodLabel(code)).toBe(label);
  });

  it('averages to whole won and shows 0원 for no offerings', () => {
    const summary = memberDonationSummary([{ amount: 30000 }, { amount: 20001 }]);
    expect(summary).toEqual({ total_amount: 50001, donation_count: 2 });
    expect(averageText(summary)).toBe('평균: 25,001원');
    expect(averageText(memberDonationSummary([]))).toBe('평균: 0원');
  });
});
