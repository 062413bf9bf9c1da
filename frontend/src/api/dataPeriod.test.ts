import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiClient, ApiError } from '../lib/api';
import { defaultDataPeriod, loadDataPeriod } from './dataPeriod';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('defaultDataPeriod', () => {
  it.each([
    ['the last day of a year', new Date(2024, 11, 31, 23, 59), 2024],
    ['the first day of a year', new Date(2025, 0, 1, 0, 0), 2025],
    ['a leap day', new Date(2028, 1, 29, 12, 0), 2028],
  ])('covers the local calendar year on %s', (_, now, year) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(now);
    expect(defaultDataPeriod()).toEqual({
      recommended_year: year,
      start_date: `${year}-01-01`,
      end_date: `${year}-12-31`,
    });
  });
});

describe('loadDataPeriod', () => {
  it('resolves with the native period', async () => {
    const period = { recommended_year: 2023, start_date: '2023-01-01', end_date: '2023-12-31', counts: {} };
    const get = vi.spyOn(ApiClient, 'get').mockResolvedValue({ data: period, status: 200 } as never);
    expect(await loadDataPeriod()).toEqual(period);
    expect(get).toHaveBeenCalledWith('/api/settings/data-period');
  });

  it.each([
    ['a refused request', () => Promise.reject(new ApiError('Unsupported API route: GET /api/settings/data-period'))],
    ['an empty reply', () => Promise.resolve({ data: null, status: 200 } as never)],
  ])('falls back to the current year on %s', async (_, answer) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 0, 1, 0, 0));
    vi.spyOn(ApiClient, 'get').mockImplementation(answer);
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await loadDataPeriod()).toEqual({ recommended_year: 2026, start_date: '2026-01-01', end_date: '2026-12-31' });
    expect(log.mock.calls[0][0]).toBe('기본 조회 기간을 불러오지 못했습니다:');
  });
});
