// @vitest-environment node
import * as XLSX from '@e965/xlsx';
import { describe, expect, it } from 'vitest';
import { buildExportWorkbook, exportFileName, sanitizeExportFileName, sanitizeSheetName } from './exportWorkbook';

const columns = [
  { id: 'name', label: '이름' },
  { id: 'amount', label: '금액', format: 'currency' },
  { id: 'count', label: '건수', format: 'number', excelWidth: 8, widthChars: 30 },
  { id: 'memo', label: '비고', widthChars: 40 },
  { id: 'actions', label: '관리' },
];

function readBack(bytes: Uint8Array) {
  const book = XLSX.read(bytes, { type: 'array', cellNF: true, cellStyles: true });
  const sheet = book.Sheets[book.SheetNames[0]];
  const rows = XLSX.utils.sheet_to_json<unknown[]>(sheet, { header: 1, raw: true, defval: null, blankrows: true });
  return { book, sheet, rows };
}

describe('buildExportWorkbook', () => {
  it('without title or subtitle puts the header in row 1 and the filter from A1', () => {
    const { book, sheet, rows } = readBack(
      buildExportWorkbook({ columns, data: [{ name: '김철수', amount: 1000, count: 2, memo: 'x' }], filename: 'members' }),
    );
    expect(book.SheetNames).toEqual(['members']);
    expect(rows).toEqual([
      ['이름', '금액', '건수', '비고'],
      ['김철수', 1000, 2, 'x'],
    ]);
    expect(sheet['!autofilter']).toEqual({ ref: 'A1:D2' });
    expect(sheet['!merges'] ?? []).toEqual([]);
  });

  it('with title and subtitle lays out title, subtitle, an empty row and the header', () => {
    const { sheet, rows } = readBack(
      buildExportWorkbook({ title: '헌금 목록', subtitle: '2024-01-01 ~ 2024-12-31', columns, data: [{ name: 'a' }] }),
    );
    expect(rows.slice(0, 5)).toEqual([
      ['헌금 목록', null, null, null],
      ['2024-01-01 ~ 2024-12-31', null, null, null],
      [null, null, null, null],
      ['이름', '금액', '건수', '비고'],
      ['a', '', '', ''],
    ]);
    expect(sheet['!merges']).toEqual([{ s: { r: 0, c: 0 }, e: { r: 0, c: 3 } }]);
    expect(sheet['!autofilter']).toEqual({ ref: 'A4:D5' });
  });

  it('with only a subtitle puts the header in row 3 and merges nothing', () => {
    const { sheet, rows } = readBack(buildExportWorkbook({ subtitle: '부제', columns, data: [] }));
    expect(rows[0][0]).toBe('부제');
    expect(rows[1]).toEqual([null, null, null, null]);
    expect(rows[2]).toEqual(['이름', '금액', '건수', '비고']);
    expect(sheet['!merges'] ?? []).toEqual([]);
    expect(sheet['!autofilter']).toEqual({ ref: 'A3:D3' });
  });

  it('does not merge a one-column title', () => {
    const { sheet } = readBack(buildExportWorkbook({ title: '제목', columns: [columns[0]], data: [] }));
    expect(sheet['!merges'] ?? []).toEqual([]);
  });

  it('turns money and count texts into numbers with their formats and leaves other texts alone', () => {
    const { sheet } = readBack(
      buildExportWorkbook({
        columns,
        data: [
          { name: '1,200', amount: '1,200', count: '3', memo: '1,200' },
          { name: 'b', amount: '미정', count: '12abc', memo: 5 },
          { name: 'c', amount: null, count: 0 },
        ],
      }),
    );
    expect(sheet.B2).toMatchObject({ t: 'n', v: 1200, z: '#,##0"원"' });
    expect(sheet.C2).toMatchObject({ t: 'n', v: 3, z: '#,##0' });
    expect(sheet.A2).toMatchObject({ t: 's', v: '1,200' });
    expect(sheet.D2).toMatchObject({ t: 's', v: '1,200' });
    expect(sheet.B3).toMatchObject({ t: 's', v: '미정' });
    expect(sheet.B3.z === undefined || sheet.B3.z === 'General').toBe(true);
    expect(sheet.C3).toMatchObject({ t: 's', v: '12abc' });
    expect(sheet.D3).toMatchObject({ t: 'n', v: 5 });
    expect(sheet.C4).toMatchObject({ t: 'n', v: 0, z: '#,##0' });
    expect(sheet.B4).toMatchObject({ t: 's', v: '' });
  });

  it('sets column widths from excelWidth, widthChars or the label', () => {
    const { sheet } = readBack(buildExportWorkbook({ columns, data: [] }));
    const widths = (sheet['!cols'] ?? []).map((c: XLSX.ColInfo) => c.wch);
    expect(widths).toEqual([12, 12, 8, 40]);
    const long = readBack(buildExportWorkbook({ columns: [{ id: 'x', label: '아주 긴 항목 이름입니다' }], data: [] }));
    expect(long.sheet['!cols']?.[0].wch).toBe('아주 긴 항목 이름입니다'.length + 6);
  });

  it('names the sheet after the cleaned file name', () => {
    expect(readBack(buildExportWorkbook({ columns, data: [], filename: '2025:결산' })).book.SheetNames).toEqual([
      '2025 결산',
    ]);
  });
});

describe('name cleaning', () => {
  it.each([
    ['', 'Sheet1'],
    ['2025:결산', '2025 결산'],
    ['a/b\\c?d*e[f]g', 'a b c d e f g'],
    ['[]', 'Sheet1'],
    ['가'.repeat(40), '가'.repeat(31)],
  ])('sheet name %j -> %j', (input, output) => {
    expect(sanitizeSheetName(input)).toBe(output);
  });

  it.each([
    ['', 'export'],
    ['2025:결산', '2025_결산'],
    ['<a>|"b"?*', '_a___b___'],
    ['  교인 목록  ', '교인 목록'],
    ['   ', 'export'],
  ])('file name %j -> %j', (input, output) => {
    expect(sanitizeExportFileName(input)).toBe(output);
  });

  it('dates the file with the local day', () => {
    expect(exportFileName('2025:결산', new Date(2025, 0, 2, 1, 0))).toBe('2025_결산_2025-01-02.xlsx');
  });
});
