import { afterAll, describe, expect, it, vi } from 'vitest';

// The form's start year is read when the module loads: the day is pinned before it.
vi.hoisted(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2024, 11, 31, 23, 59));
});
afterAll(() => {
  vi.useRealTimers();
});

import { EMPTY_CHURCH_PROFILE, fiscalYearOptions, profileFromReply } from './churchProfile';
import { DEFAULT_LEGAL_BASIS } from '../../api/church';

describe('church profile form', () => {
  it('offers ten years from two before the current year', () => {
    expect(fiscalYearOptions(2026)).toEqual([2024, 2025, 2026, 2027, 2028, 2029, 2030, 2031, 2032, 2033]);
  });

  it('starts empty with the legal basis and the current year', () => {
    expect(DEFAULT_LEGAL_BASIS).toBe('「법인세법 시행령」 제39조제1항제1호마목');
    expect(EMPTY_CHURCH_PROFILE).toEqual({
      name: '',
      pastor: '',
      phone: '',
      address: '',
      registration_number: '',
      legal_basis: DEFAULT_LEGAL_BASIS,
      fiscal_year: 2024,
    });
  });

  it.each([
    [{ legal_basis: '', fiscal_year: 0 }, { legal_basis: DEFAULT_LEGAL_BASIS, fiscal_year: 2026 }],
    [{ legal_basis: '다른 근거', fiscal_year: 1999 }, { legal_basis: '다른 근거', fiscal_year: 1999 }],
    [{ name: '은혜교회', pastor: null }, { name: '은혜교회', pastor: '', fiscal_year: 2026 }],
  ])('fills the form from %o', (reply, expected) => {
    expect(profileFromReply(reply, 2026)).toMatchObject(expected);
  });
});
