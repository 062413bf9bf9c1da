const pad = (n: number) => String(n).padStart(2, '0');

/** The local calendar day as YYYY-MM-DD (not the UTC day, which lags in Korea until 09:00). */
export function localDateString(date: Date = new Date()): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export interface DateRange {
  startDate: string;
  endDate: string;
}

function dayPart(value: unknown): string {
  return typeof value === 'string' ? value.trim().slice(0, 10) : '';
}

/** Trims both ends to their day part and puts them in order. */
export function normalizeDateRange(start: unknown, end: unknown): DateRange {
  let startDate = dayPart(start);
  let endDate = dayPart(end);
  if (startDate && endDate && startDate > endDate) [startDate, endDate] = [endDate, startDate];
  return { startDate, endDate };
}
