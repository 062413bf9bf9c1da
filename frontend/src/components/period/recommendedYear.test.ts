import { describe, expect, it } from 'vitest';
import type { DataPeriod } from '../../api/dataPeriod';
import { recommendedYear } from './recommendedYear';

const thisYear = new Date().getFullYear();
const periodOf = (recommended_year: unknown) => ({ recommended_year, start_date: '', end_date: '' }) as DataPeriod;

describe('recommendedYear', () => {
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
