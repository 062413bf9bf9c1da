import { useEffect } from 'react';
import { loadDataPeriod, type DataPeriod } from '../../api/dataPeriod';

/**
 * Once, on opening, hands the data period to `apply` (not when `wanted` is
 * false then, and never after the screen has closed).
 */
export function useOpeningPeriod(apply: (period: DataPeriod) => void, wanted = true): void {
  useEffect(() => {
    if (!wanted) return;
    let live = true;
    void loadDataPeriod().then((period) => {
      if (live) apply(period);
    });
    return () => {
      live = false;
    };
    // Only the opening counts: later values of `apply` and `wanted` are not read.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}
