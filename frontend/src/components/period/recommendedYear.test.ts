import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DataPeriod } from '../../api/dataPeriod';
import { recommendedYear } from './recommendedYear';

const periodOf = (recommended_year: unknown) => ({ recommended_year, start_date: '', end_date: '' }) as DataPeriod;

afterEach(() => {
  vi.useRealTimers();
});

describe.each([
  ['31 December', new Date(2024, 11, 31, 23, 59), 2024],
  ['1 January', new Date(2025, 0, 1, 0, 0), 2025],
  ['29 February', new Date(2028, 1, 29, 12, 0), 2028],
])('recommendedYear on %s', (_, now, thisYear) => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(now);
  });

  it.each([
    [periodOf(2023), 2023],
    [periodOf('2022'), 2022],
    [periodOf(0), thisYear],
    [periodOf(2023.5), thisYear],
    [periodOf('x'), thisYear],
    [periodOf(undefined), thisYear],
    [null, thisYear],
  ])('%j gives %i', (period, year) => {
    expect(recommendedYear(period)).toBe(year);
  });
});
