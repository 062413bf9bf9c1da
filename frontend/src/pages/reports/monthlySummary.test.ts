import { beforeEach, describe, expect, it, vi } from 'vitest';

const get = vi.fn();
vi.mock('../../lib/api', async (original) => ({
  ...(await original<typeof import('../../lib/api')>()),
  ApiClient: { get: (...args: unknown[]) => get(...args) },
}));

const { loadMonths, monthlyExportName, monthlyExportRows, yearChoices, yearTotals } = await import('./monthlySummary');

beforeEach(() => {
  get.mockReset();
});

describe('monthly summary', () => {
  it('offers the recommended year with two on either side, oldest first', () => {
    expect(yearChoices(2024)).toEqual([2022, 2023, 2024, 2025, 2026]);
  });

  it('sends 24 requests in turn, month by month, and sums each month', async () => {
    get.mockImplementation(async (path: string, { params }: { params: { start_date: string } }) => {
      if (params.start_date === '2024-02-01') return { data: path.startsWith('/api/donations') ? [{ amount: 1000 }, { amount: 1 }] : [{ amount: 3000 }] };
      return { data: [] };
    });
    const months = await loadMonths(2024);
    expect(get).toHaveBeenCalledTimes(24);
    expect(get.mock.calls.slice(2, 4)).toEqual([
      ['/api/donations/', { params: { start_date: '2024-02-01', end_date: '2024-02-29' } }],
      ['/api/expenses/', { params: { start_date: '2024-02-01', end_date: '2024-02-29' } }],
    ]);
    expect(get.mock.calls[23]).toEqual(['/api/expenses/', { params: { start_date: '2024-12-01', end_date: '2024-12-31' } }]);
    expect(months[1]).toEqual({ month: 2, name: '2월', income: 1001, expense: 3000, balance: -1999 });
    expect(months.map((m) => m.name)).toEqual(['1월', '2월', '3월', '4월', '5월', '6월', '7월', '8월', '9월', '10월', '11월', '12월']);
    expect(yearTotals(months)).toEqual({ income: 1001, expense: 3000, balance: -1999 });
    expect(monthlyExportRows(months)[1]).toEqual({ 월: '2월', 수입: 1001, 지출: 3000, 순액: -1999 });
  });

  it('rejects when any of the requests fails, after sending none beyond it', async () => {
    get.mockResolvedValue({ data: [] });
    get.mockResolvedValueOnce({ data: [] }).mockRejectedValueOnce(new Error('disk I/O error'));
    await expect(loadMonths(2024)).rejects.toThrow('disk I/O error');
    expect(get).toHaveBeenCalledTimes(2);
  });

  it('names the export after the year', () => {
    expect(monthlyExportName(2025)).toBe('2025년_월간집계');
  });
});
