// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { localDateString, normalizeDateRange } from './dates';
import { formatNumber, formatShortWon, formatWholeWon, formatWon, formatWonOrZero } from './format';
import { sortNewestFirst, sortOldestFirst } from './sort';

describe('normalizeDateRange', () => {
  it.each([
    ['2024-12-31T00:00', ' 2024-01-01 ', '2024-01-01', '2024-12-31'],
    ['2024-01-01', '2024-12-31', '2024-01-01', '2024-12-31'],
    [20240101, '2023-01-01', '', '2023-01-01'],
    ['2025-05-05', null, '2025-05-05', ''],
    [undefined, 20231231, '', ''],
    ['  ', '2024-02-02 10:00:00', '', '2024-02-02'],
  ])('(%j, %j) -> %j..%j', (start, end, startDate, endDate) => {
    expect(normalizeDateRange(start, end)).toEqual({ startDate, endDate });
  });
});

describe('localDateString', () => {
  it('writes the local calendar day, padded', () => {
    expect(localDateString(new Date(2026, 0, 5, 0, 30))).toBe('2026-01-05');
    expect(localDateString(new Date(2026, 11, 31, 23, 59))).toBe('2026-12-31');
  });
});

describe('row orderings', () => {
  const rows = [
    { id: 1, date: '2024-03-01' },
    { id: 7, date: '2024-05-01' },
    { id: 3, date: '2024-03-01' },
    { id: 4 },
    { id: '10', date: '2024-03-01' },
    { date: '2024-03-01' },
    { id: 5, date: '' },
  ];

  it('newest first breaks ties by the higher id and puts rows without the key last', () => {
    expect(sortNewestFirst(rows).map((r) => r.id)).toEqual([7, '10', 3, 1, undefined, 5, 4]);
  });

  it('oldest first breaks ties by the lower id', () => {
    expect(sortOldestFirst(rows).map((r) => r.id)).toEqual([4, 5, undefined, 1, 3, '10', 7]);
  });

  it('uses the given key and leaves the input alone', () => {
    const list = [
      { id: 1, transaction_date: '2024-02-01' },
      { id: 2, transaction_date: '2024-01-01' },
    ];
    const copy = structuredClone(list);
    expect(sortOldestFirst(list, 'transaction_date').map((r) => r.id)).toEqual([2, 1]);
    expect(list).toEqual(copy);
  });

  it('treats a missing list as empty', () => {
    expect(sortNewestFirst(undefined)).toEqual([]);
    expect(sortOldestFirst(null)).toEqual([]);
  });
});

describe('number and money texts', () => {
  it.each([
    [0, '0'],
    [1234567, '1,234,567'],
    [-1234.5, '-1,234.5'],
    [1.23456, '1.235'],
    [-0, '0'],
    [-0.0001, '0'],
  ])('formatNumber(%d) = %s', (value, text) => {
    expect(formatNumber(value)).toBe(text);
  });

  it.each([
    [0, '0원'],
    [50000, '50,000원'],
    [-1200.5, '-1,200.5원'],
  ])('formatWon(%d) = %s', (value, text) => {
    expect(formatWon(value)).toBe(text);
  });

  it.each([
    [undefined, '0원'],
    [null, '0원'],
    [0, '0원'],
    [1500, '1,500원'],
  ])('formatWonOrZero(%j) = %s', (value, text) => {
    expect(formatWonOrZero(value)).toBe(text);
  });

  it.each([
    [1234.5, '1,235원'],
    ['1200.4', '1,200원'],
    ['abc', '0원'],
    [undefined, '0원'],
    [null, '0원'],
    [-0.4, '0원'],
    [-1234.6, '-1,235원'],
  ])('formatWholeWon(%j) = %s', (value, text) => {
    expect(formatWholeWon(value)).toBe(text);
  });

  it.each([
    [150_000_000, '1.5억'],
    [100_000_000, '1.0억'],
    [99_999_999, '10000만'],
    [99_995_000, '10000만'],
    [123_456, '12만'],
    [99_999, '10만'],
    [10_000, '1만'],
    [9_999, '9,999'],
    [0, '0'],
    [-50_000, '-50,000'],
    [-150_000_000, '-150,000,000'],
  ])('formatShortWon(%d) = %s', (value, text) => {
    expect(formatShortWon(value)).toBe(text);
  });
});
