import { describe, expect, it, vi } from 'vitest';
import { rangeToLoad } from './rangeToLoad';

describe('rangeToLoad', () => {
  it.each([
    ['2024-01-01', '2024-12-31', { startDate: '2024-01-01', endDate: '2024-12-31' }, null],
    ['', '2024-12-31', null, null],
    ['2024-01-01', '', null, null],
    ['2024-12-31', '2024-01-01', null, ['2024-01-01', '2024-12-31']],
    ['2024-01-01T00:00:00', '2024-02-01', null, ['2024-01-01', '2024-02-01']],
  ])('%s ~ %s', (start, end, loaded, written) => {
    const setStart = vi.fn();
    const setEnd = vi.fn();
    expect(rangeToLoad(start, end, setStart, setEnd)).toEqual(loaded);
    if (written) {
      expect(setStart).toHaveBeenCalledWith(written[0]);
      expect(setEnd).toHaveBeenCalledWith(written[1]);
    } else {
      expect(setStart).not.toHaveBeenCalled();
      expect(setEnd).not.toHaveBeenCalled();
    }
  });
});
