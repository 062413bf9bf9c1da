import { beforeEach, describe, expect, it, vi } from 'vitest';

const get = vi.fn();
vi.mock('../../lib/api', async (original) => ({
  ...(await original<typeof import('../../lib/api')>()),
  ApiClient: { get: (...args: unknown[]) => get(...args) },
}));

const { barHeight, fetchBooks, groupByAccount, monthRange, peakOf, sumAmounts } = await import('./summaryShared');

beforeEach(() => {
  get.mockReset();
});

describe('summary grouping', () => {
  it('sums accounts of one name as one group, in the order names first appear', () => {
    const rows = [
      { account_name: '십일조', amount: 1000 },
      { account_name: '감사헌금', amount: 300 },
      { account_name: '십일조', amount: 500 },
      { account_name: null, amount: 7 },
    ];
    expect(groupByAccount(rows)).toEqual([
      { account_name: '십일조', amount: 1500, count: 2 },
      { account_name: '감사헌금', amount: 300, count: 1 },
      { account_name: null, amount: 7, count: 1 },
    ]);
    expect(groupByAccount([])).toEqual([]);
  });

  it('counts an unreadable amount as 0', () => {
    expect(sumAmounts([{ amount: 10 }, { amount: 'x' }, { amount: null }, { amount: 2.5 }])).toBe(12.5);
  });

  it.each([
    [2024, 2, '2024-02-01', '2024-02-29'],
    [2023, 2, '2023-02-01', '2023-02-28'],
    [2000, 2, '2000-02-01', '2000-02-29'],
    [1900, 2, '1900-02-01', '1900-02-28'],
    [2025, 12, '2025-12-01', '2025-12-31'],
    [2025, 4, '2025-04-01', '2025-04-30'],
  ])('month %i-%i runs from %s to %s', (year, month, startDate, endDate) => {
    expect(monthRange(year, month)).toEqual({ startDate, endDate });
  });

  it('sizes bars: none for nothing, a floor for tiny values, scaled to the peak', () => {
    expect(barHeight(0, 100, 200, 5)).toBe(0);
    expect(barHeight(1, 1_000_000, 200, 5)).toBe(5);
    expect(barHeight(500, 1000, 200, 5)).toBe(100);
    expect(barHeight(1000, 1000, 250, 10)).toBe(250);
    expect(peakOf([0, 0])).toBe(1);
    expect(peakOf([3, 9, 2])).toBe(9);
  });
});

describe('fetchBooks', () => {
  it('asks for the offerings, then the expenses, of the range without a limit', async () => {
    get.mockResolvedValueOnce({ data: [{ id: 1 }] }).mockResolvedValueOnce({ data: [{ id: 2 }] });
    const books = await fetchBooks('2024-01-01', '2024-03-31');
    expect(get.mock.calls).toEqual([
      ['/api/donations/', { params: { start_date: '2024-01-01', end_date: '2024-03-31' } }],
      ['/api/expenses/', { params: { start_date: '2024-01-01', end_date: '2024-03-31' } }],
    ]);
    expect(books).toEqual({ donations: [{ id: 1 }], expenses: [{ id: 2 }] });
  });

  it('rejects with the failure and does not ask for the expenses after a failed offering list', async () => {
    get.mockRejectedValueOnce(new Error('database is locked'));
    await expect(fetchBooks('2024-01-01', '2024-01-31')).rejects.toThrow('database is locked');
    expect(get).toHaveBeenCalledTimes(1);
  });
});
