// The figures of the item summary: per account the sum, the count and the
// share of the list's total, largest first.
import { groupByAccount, type AccountGroup } from './summaryShared';

export type ItemGroup = AccountGroup & {
  id: string | null;
  ratio: number;
};

export type ItemTab = 'income' | 'expense';

export function itemGroups(rows: readonly { account_name?: string | null; amount?: unknown }[]): ItemGroup[] {
  const groups = groupByAccount(rows);
  const total = groups.reduce((sum, group) => sum + group.amount, 0);
  return groups
    .map((group) => ({ ...group, id: group.account_name, ratio: total > 0 ? (group.amount / total) * 100 : 0 }))
    .sort((a, b) => b.amount - a.amount);
}

export function itemTotals(groups: readonly ItemGroup[]) {
  return {
    accounts: groups.length,
    count: groups.reduce((sum, group) => sum + group.count, 0),
    amount: groups.reduce((sum, group) => sum + group.amount, 0),
  };
}

export const ITEM_EXPORT_COLUMNS = [
  { id: 'account_name', label: '항목명' },
  { id: 'count', label: '건수' },
  { id: 'amount', label: '금액' },
  { id: 'ratio', label: '비율' },
  { id: 'chart', label: '시각화' },
];

export const itemExportName = (tab: ItemTab) => (tab === 'income' ? '수입_항목별_집계' : '지출_항목별_집계');

/** Width of a ratio bar: the ratio in percent, with a floor in px when it is above 0. */
export function ratioBarStyle(ratio: number, floorPx: number): { width: string; minWidth: number } {
  return { width: `${ratio}%`, minWidth: ratio > 0 ? floorPx : 0 };
}
