import type { DataPeriod } from '../../api/dataPeriod';

/** The year the data period recommends; the current year when it names none (or 0). */
export function recommendedYear(period: DataPeriod | null | undefined): number {
  const recommended = Number(period?.recommended_year);
  return Number.isInteger(recommended) && recommended !== 0 ? recommended : new Date().getFullYear();
}
