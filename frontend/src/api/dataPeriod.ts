import { ApiClient } from '../lib/api';

export interface DataPeriod {
  recommended_year: number;
  start_date: string;
  end_date: string;
  min_date?: string | null;
  max_date?: string | null;
  counts?: Record<string, number>;
  [key: string]: unknown;
}

/** The current calendar year, from the local clock. */
export function defaultDataPeriod(): DataPeriod {
  const year = new Date().getFullYear();
  return { recommended_year: year, start_date: `${year}-01-01`, end_date: `${year}-12-31` };
}

/** The period screens start with; falls back to the current year and never rejects. */
export async function loadDataPeriod(): Promise<DataPeriod> {
  try {
    const { data } = await ApiClient.get<DataPeriod>('/api/settings/data-period');
    if (!data || typeof data !== 'object') throw new Error('data period reply holds no object');
    return data;
  } catch (error) {
    console.error('기본 조회 기간을 불러오지 못했습니다:', error);
    return defaultDataPeriod();
  }
}
