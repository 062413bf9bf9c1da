// Regroups the per-family summary reply into the rows of the family screen.
import type { DataTableColumn } from '../../components/DataTable';
import type { ExportColumn } from '../../components/excel/exportWorkbook';
import type { FamilyDonationSummary } from '../../api/donations';

export interface FamilyDonationRow {
  [key: string]: unknown;
  id: string;
  family_name: string;
  account_name: string;
  amount: number;
  count: number;
}

export interface FamilyDonationTable {
  rows: FamilyDonationRow[];
  familyCount: number;
  totalAmount: number;
}

export const UNNAMED_FAMILY = '미지정';

interface FamilyGroup {
  accounts: Map<string, number>;
  total: number;
  count: number;
}

/**
 * One row per family and account name, both in first-seen order. Each row
 * carries the family's whole count; an empty family name counts as 미지정.
 */
export function familyDonationTable(reply: readonly FamilyDonationSummary[] | null | undefined): FamilyDonationTable {
  const families = new Map<string, FamilyGroup>();
  for (const family of Array.isArray(reply) ? reply : []) {
    const key = family?.family_name || UNNAMED_FAMILY;
    let group = families.get(key);
    if (!group) {
      group = { accounts: new Map(), total: 0, count: 0 };
      families.set(key, group);
    }
    for (const item of Array.isArray(family?.donations) ? family.donations : []) {
      const name = item?.account_name ?? '';
      const total = Number(item?.total) || 0;
      group.accounts.set(name, (group.accounts.get(name) ?? 0) + total);
      group.total += total;
      group.count += Number(item?.count) || 0;
    }
  }
  const rows: FamilyDonationRow[] = [];
  let totalAmount = 0;
  for (const [familyName, group] of families) {
    totalAmount += group.total;
    for (const [accountName, amount] of group.accounts) {
      rows.push({
        id: `${familyName}-${accountName}`,
        family_name: familyName,
        account_name: accountName,
        amount,
        count: group.count,
      });
    }
  }
  return { rows, familyCount: families.size, totalAmount };
}

export const FAMILY_DONATION_COLUMNS: DataTableColumn[] = [
  { id: 'family_name', label: '가족명', align: 'left', breakWords: true },
  { id: 'account_name', label: '헌금항목', align: 'left', breakWords: true },
  { id: 'amount', label: '총액', align: 'right' },
  { id: 'count', label: '횟수', align: 'right' },
];

export const FAMILY_DONATION_EXPORT_COLUMNS: ExportColumn[] = FAMILY_DONATION_COLUMNS.map(({ id, label }) => ({
  id,
  label,
}));
