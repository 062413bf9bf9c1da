import { describe, expect, it } from 'vitest';
import { itemExportName, itemGroups, itemTotals, ratioBarStyle } from './itemSummary';

describe('itemGroups', () => {
  it('gives each account its share of the total, largest first, equal sums in order of appearance', () => {
    const groups = itemGroups([
      { account_name: 'A', amount: 100 },
      { account_name: 'B', amount: 300 },
      { account_name: 'C', amount: 100 },
      { account_name: 'A', amount: 0 },
    ]);
    expect(groups.map((g) => [g.id, g.account_name, g.amount, g.count, g.ratio])).toEqual([
      ['B', 'B', 300, 1, 60],
      ['A', 'A', 100, 2, 20],
      ['C', 'C', 100, 1, 20],
    ]);
    expect(itemTotals(groups)).toEqual({ accounts: 3, count: 4, amount: 500 });
  });

  it('keeps the ratio unrounded and 0 when the total is not above 0', () => {
    expect(itemGroups([{ account_name: 'A', amount: 1 }, { account_name: 'B', amount: 2 }])[1].ratio).toBeCloseTo(100 / 3, 12);
    expect(itemGroups([{ account_name: 'A', amount: 0 }]).map((g) => g.ratio)).toEqual([0]);
    expect(itemGroups([{ account_name: 'A', amount: 5 }, { account_name: 'B', amount: -5 }]).map((g) => g.ratio)).toEqual([0, 0]);
    expect(itemTotals([])).toEqual({ accounts: 0, count: 0, amount: 0 });
  });

  it('sizes the ratio bars with a floor only above 0 and names the export by tab', () => {
    expect(ratioBarStyle(0, 50)).toEqual({ width: '0%', minWidth: 0 });
    expect(ratioBarStyle(12.5, 50)).toEqual({ width: '12.5%', minWidth: 50 });
    expect([itemExportName('income'), itemExportName('expense')]).toEqual(['수입_항목별_집계', '지출_항목별_집계']);
  });
});
