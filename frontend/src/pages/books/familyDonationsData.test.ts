import { describe, expect, it } from 'vitest';
import { familyDonationTable } from './familyDonationsData';

describe('per-family offerings', () => {
  it('gives one row per family and account, each with the whole family count', () => {
    const table = familyDonationTable([
      {
        family_name: '김철수',
        donations: [
          { account_name: '감사헌금', total: 10000, count: 1 },
          { account_name: '주일헌금', total: 30000, count: 3 },
        ],
      },
      { family_name: '박민수', donations: [{ account_name: '주일헌금', total: 5000, count: 1 }] },
    ]);
    expect(table.rows).toEqual([
      { id: '김철수-감사헌금', family_name: '김철수', account_name: '감사헌금', amount: 10000, count: 4 },
      { id: '김철수-주일헌금', family_name: '김철수', account_name: '주일헌금', amount: 30000, count: 4 },
      { id: '박민수-주일헌금', family_name: '박민수', account_name: '주일헌금', amount: 5000, count: 1 },
    ]);
    expect(table.familyCount).toBe(2);
    expect(table.totalAmount).toBe(45000);
  });

  it('merges the unnamed family with one literally named 미지정', () => {
    const table = familyDonationTable([
      { family_name: '', donations: [{ account_name: '주일헌금', total: 1000, count: 1 }] },
      { family_name: '미지정', donations: [{ account_name: '주일헌금', total: 2000, count: 2 }, { account_name: '', total: 500, count: 1 }] },
    ]);
    expect(table.rows).toEqual([
      { id: '미지정-주일헌금', family_name: '미지정', account_name: '주일헌금', amount: 3000, count: 4 },
      { id: '미지정-', family_name: '미지정', account_name: '', amount: 500, count: 4 },
    ]);
    expect(table.familyCount).toBe(1);
    expect(table.totalAmount).toBe(3500);
  });

  it('gives an empty table for an empty or broken reply', () => {
    expect(familyDonationTable([])).toEqual({ rows: [], familyCount: 0, totalAmount: 0 });
    expect(familyDonationTable(null)).toEqual({ rows: [], familyCount: 0, totalAmount: 0 });
  });
});
