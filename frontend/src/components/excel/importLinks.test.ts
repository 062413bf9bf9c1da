// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { accountChoices, linkAccount, rowAccountCode, type ImportAccount } from './importLinks';

// 기타 stands under both 목적헌금 and 잡수입; 십일조 is the only one of its name.
const CHART: ImportAccount[] = [
  { id: 1, account_code: '110000', account_name: '목적헌금', parent_id: null },
  { id: 2, account_code: '110100', account_name: '기타', parent_id: 1 },
  { id: 3, account_code: '140000', account_name: '잡수입', parent_id: null },
  { id: 4, account_code: '140100', account_name: '잡수입항', parent_id: 3 },
  { id: 5, account_code: '140101', account_name: '기타', parent_id: 4 },
  { id: 6, account_code: '120101', account_name: '십일조', parent_id: null },
];
const [, 목적기타, , , 잡수입기타, 십일조] = CHART;

describe('linkAccount', () => {
  it.each([
    ['a name only one account bears', '십일조', '', { kind: 'found', account: 십일조 }],
    ['a name two accounts bear, without a code', '기타', '', { kind: 'namesakes', candidates: [목적기타, 잡수입기타] }],
    ['a name two accounts bear, with the code of one', '기타', '140101', { kind: 'found', account: 잡수입기타 }],
    ['the same name with the code of the other', '기타', '110100', { kind: 'found', account: 목적기타 }],
    ['a code alone', '', '140101', { kind: 'found', account: 잡수입기타 }],
    ['a code no account has', '기타', '999999', { kind: 'unknown-code', code: '999999' }],
    ['a code of an account of another name', '기타', '120101', { kind: 'other-name', code: '120101', account: 십일조 }],
    ['a name no account bears', '감사헌금', '', { kind: 'unknown-name' }],
  ])('%s', (_, name, code, link) => {
    expect(linkAccount(CHART, name, code)).toEqual(link);
  });

  it('names the candidates by their path from the 관 and their code', () => {
    expect(accountChoices([목적기타, 잡수입기타], CHART)).toBe('목적헌금/기타(110100), 잡수입/잡수입항/기타(140101)');
  });

  it.each([
    [{ 계정코드: ' 140101 ' }, '140101'],
    [{ 계정코드: 140101 }, '140101'],
    [{ 계정코드: '' }, ''],
    [{}, ''],
  ])('reads the code cell %j as %j', (row, code) => {
    expect(rowAccountCode(row)).toBe(code);
  });
});
