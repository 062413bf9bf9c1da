import { beforeEach, describe, expect, it, vi } from 'vitest';

const get = vi.fn();
vi.mock('../../lib/api', async (original) => ({
  ...(await original<typeof import('../../lib/api')>()),
  ApiClient: { get: (...args: unknown[]) => get(...args) },
}));

const { annualExportRows, annualYears, changeText, loadYears, millions } = await import('./annualSummary');

beforeEach(() => {
  get.mockReset();
});

describe('annual summary', () => {
  it('covers the current year and the four before it, oldest first', () => {
    expect(annualYears(2026)).toEqual([2022, 2023, 2024, 2025, 2026]);
  });

  it.each([
    [500_000, 0, '+0', true],
    [0, 0, '+0', true],
    [500_000, -1_000_000, '-150.0', false],
    [110, 100, '+10.0', true],
    [100, 100, '+0.0', true],
    [90, 100, '-10.0', false],
    [1_000_001, 1_000_000, '+0.0', true],
    [999_999, 1_000_000, '+0.0', true],
    [1, 3, '-66.7', false],
  ])('change from %d to... %d gives %s', (current, last, text, up) => {
    expect(changeText(current, last)).toEqual({ text, up });
  });

  it('labels bars in whole millions', () => {
    expect([millions(12_600_000), millions(400_000), millions(1_000_000)]).toEqual(['13M', '0M', '1M']);
  });

  it('sends the ten requests at once and counts rows per year', async () => {
    let pending = 0;
    let most = 0;
    get.mockImplementation(async (path: string, { params }: { params: { start_date: string } }) => {
      pending += 1;
      most = Math.max(most, pending);
      await new Promise((resolve) => setTimeout(resolve, 5));
      pending -= 1;
      if (params.start_date !== '2025-01-01') return { data: [] };
      return { data: path.startsWith('/api/donations') ? [{ amount: 10 }, { amount: 20 }] : [{ amount: 5 }] };
    });
    const years = await loadYears([2024, 2025]);
    expect(most).toBe(2);
    expect(years).toEqual([
      { year: 2024, income: 0, expense: 0, balance: 0, incomeCount: 0, expenseCount: 0 },
      { year: 2025, income: 30, expense: 5, balance: 25, incomeCount: 2, expenseCount: 1 },
    ]);
    expect(annualExportRows(years)[1]).toEqual({ 연도: '2025년', 수입: 30, 지출: 5, 순액: 25, 수입건수: 2, 지출건수: 1 });
  });

  it('rejects when one of the requests fails', async () => {
    get.mockResolvedValue({ data: [] });
    get.mockRejectedValueOnce(new Error('no such table: expenses'));
    await expect(loadYears([2024, 2025])).rejects.toThrow('no such table: expenses');
  });
});
