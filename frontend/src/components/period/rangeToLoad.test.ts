import { describe, expect, it } from 'vitest';
import { isCompleteDay, rangeToLoad } from './rangeToLoad';

describe('rangeToLoad', () => {
  it.each([
    ['2024-01-01', '2024-12-31', { startDate: '2024-01-01', endDate: '2024-12-31' }],
    ['', '2024-12-31', null],
    ['2024-01-01', '', null],
    // reversed days are put in order for the request only
    ['2024-12-31', '2024-01-01', { startDate: '2024-01-01', endDate: '2024-12-31' }],
    ['2024-01-01T00:00:00', ' 2024-02-01 ', { startDate: '2024-01-01', endDate: '2024-02-01' }],
    // a year being typed into the end field, digit by digit
    ['2024-01-01', '0002-12-31', null],
    ['2024-01-01', '0020-12-31', null],
    ['2024-01-01', '0202-12-31', null],
    ['2024-01-01', '2025-12-31', { startDate: '2024-01-01', endDate: '2025-12-31' }],
  ])('%s ~ %s', (start, end, loaded) => {
    expect(rangeToLoad(start, end)).toEqual(loaded);
  });
});

describe('isCompleteDay', () => {
  it.each([
    ['2024-02-29', true],
    ['2023-02-29', false],
    ['2024-04-31', false],
    ['2024-13-01', false],
    ['2024-00-10', false],
    ['2024-01-00', false],
    ['0999-12-31', false],
    ['1000-01-01', true],
    ['2024-1-01', false],
    ['', false],
  ])('%s is %s', (value, complete) => {
    expect(isCompleteDay(value)).toBe(complete);
  });
});
