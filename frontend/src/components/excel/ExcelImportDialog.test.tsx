import * as XLSX from '@e965/xlsx';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import ExcelImportDialog, { missingColumns, normalizeImportTitle } from './ExcelImportDialog';
import { buildExportWorkbook } from './exportWorkbook';
import { readSheetRows, type SheetRow } from './readSheetRows';
import { importPlan, runWriteSeries } from '../../lib/writeSeries';

afterEach(cleanup);

function workbook(sheets: unknown[][][], bookType: XLSX.BookType = 'xlsx'): Uint8Array<ArrayBuffer> {
  const book = XLSX.utils.book_new();
  sheets.forEach((aoa, k) => XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(aoa), `S${k + 1}`));
  return new Uint8Array(XLSX.write(book, { bookType, type: 'array' }) as ArrayBuffer);
}

const fileOf = (bytes: Uint8Array<ArrayBuffer>, name = 'members.xlsx') => new File([bytes], name);

describe('readSheetRows', () => {
  it('keys rows by the header, skips empty cells and rows, reads only the first sheet', () => {
    const bytes = workbook([
      [
        ['이름', '금액', '날짜', '확인'],
        ['김철수', 1000, '2024-03-01', true],
        [],
        ['이영희', null, new Date(Date.UTC(2024, 2, 1)), false],
      ],
      [['other'], ['ignored']],
    ]);
    const rows = readSheetRows(bytes);
    expect(rows).toHaveLength(2);
    expect(rows[0]).toEqual({ 이름: '김철수', 금액: 1000, 날짜: '2024-03-01', 확인: true });
    expect(rows[1].금액).toBeUndefined();
    expect(typeof rows[1].날짜).toBe('number');
    expect(rows[1].확인).toBe(false);
  });

  it('gives empty header cells, such as the rest of a merged heading, no key', () => {
    const sheet = XLSX.utils.aoa_to_sheet([
      ['이름', '비고', null, '', '금액', '금액'],
      ['김철수', 'a', 'b', 'c', 1000, 2000],
      [null, null, '제목 없는 열만', null, null, null],
    ]);
    sheet['!merges'] = [{ s: { r: 0, c: 1 }, e: { r: 0, c: 2 } }];
    const book = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(book, sheet, 'S1');
    const rows = readSheetRows(new Uint8Array(XLSX.write(book, { bookType: 'xlsx', type: 'array' }) as ArrayBuffer));
    expect(rows).toEqual([{ 이름: '김철수', 비고: 'a', 금액: 1000, 금액_1: 2000 }, {}]);
  });

  // The export writes a title, a subtitle and an empty row above its header when a screen gives them.
  const exported = (title: string, subtitle: string, labels: string[]) =>
    buildExportWorkbook({
      title,
      subtitle,
      columns: labels.map((label, k) => ({ id: `c${k}`, label })),
      data: [Object.fromEntries(labels.map((label, k) => [`c${k}`, `${label}1`]))],
    });
  it.each([
    ['found below a title and a subtitle', exported('결산 거래내역', '기간: 2024', ['구분', '날짜', '계정', '금액']), ['구분', '금액'],
      [{ 구분: '구분1', 날짜: '날짜1', 계정: '계정1', 금액: '금액1' }], []],
    ['found below a subtitle alone', exported('', '기간: 2024', ['구분', '금액']), ['구분', '금액'], [{ 구분: '구분1', 금액: '금액1' }], []],
    ['found in the first row', exported('', '', ['구분', '금액']), ['구분', '금액'], [{ 구분: '구분1', 금액: '금액1' }], []],
    ['found past a row that names only some of the columns', workbook([[['구분'], ['구분', '금액'], ['수입', 5]]]), ['구분', '금액'],
      [{ 구분: '수입', 금액: 5 }], []],
    ['the first row when no row names them all, so the check names what is missing', exported('수입 관항목', '', ['계정코드', '계정명', '레벨']), ['계정코드', '항목명', '레벨'],
      [{ '수입 관항목': '계정코드' }, { '수입 관항목': '계정코드1' }], ['계정코드', '항목명', '레벨']],
    ['the first row when nothing is required', exported('결산 거래내역', '', ['구분']), [], [{ '결산 거래내역': '구분' }, { '결산 거래내역': '구분1' }], []],
  ])('header row %s', (_, bytes, required, rows, missing) => {
    expect(readSheetRows(bytes, required)).toEqual(rows);
    expect(missingColumns(readSheetRows(bytes, required), required)).toEqual(missing);
  });

  it('reads the old .xls form too', () => {
    const rows = readSheetRows(workbook([[['이름'], ['박민수']]], 'biff8'));
    expect(rows).toEqual([{ 이름: '박민수' }]);
  });
});

describe('required columns', () => {
  it.each([
    [[{ 이름: 'a', 금액: 1 }], ['이름', '금액'], []],
    [[{ 이름: 'a' }, { 이름: 'b', 금액: 1 }], ['이름', '금액'], ['금액']],
    [[], ['이름'], []],
    [[{ 이름: 'a' }], undefined, []],
  ])('%j needs %j -> missing %j', (rows, required, missing) => {
    expect(missingColumns(rows, required)).toEqual(missing);
  });

  it.each([
    ['', '엑셀 불러오기'],
    [undefined, '엑셀 불러오기'],
    ['Excel 업로드', '엑셀 불러오기'],
    ['교인 엑셀 업로드', '교인 엑셀 불러오기'],
    ['헌금 가져오기', '헌금 가져오기'],
  ])('title %j is shown as %j', (title, shown) => {
    expect(normalizeImportTitle(title)).toBe(shown);
  });
});

function openDialog(props: Partial<Parameters<typeof ExcelImportDialog>[0]> = {}) {
  const onUpload = vi.fn(async () => {});
  render(<ExcelImportDialog onUpload={onUpload} {...props} />);
  fireEvent.click(screen.getByRole('button', { name: props.title ? normalizeImportTitle(props.title) : '엑셀 불러오기' }));
  const input = document.querySelector('input[type=file]') as HTMLInputElement;
  const choose = (file: File) => fireEvent.change(input, { target: { files: [file] } });
  return { onUpload, input, choose };
}

describe('ExcelImportDialog', () => {
  it('previews five of seven rows and hands all rows over', async () => {
    const rows = Array.from({ length: 7 }, (_, k) => [`교인${k + 1}`, (k + 1) * 1000]);
    const { onUpload, choose, input } = openDialog({ acceptedColumns: ['이름', '금액'] });
    expect(input.accept).toBe('.xlsx,.xls');
    expect(screen.getByText('필수 컬럼: 이름, 금액')).toBeTruthy();
    choose(fileOf(workbook([[['이름', '금액'], ...rows]])));
    expect(await screen.findByText('미리보기 (총 7개 행)')).toBeTruthy();
    expect(screen.getByText('선택된 파일: members.xlsx')).toBeTruthy();
    expect(screen.getByText('교인5')).toBeTruthy();
    expect(screen.queryByText('교인6')).toBeNull();
    expect(screen.getByText('* 첫 5개 행만 표시됩니다')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: '불러오기' }));
    await waitFor(() => expect(onUpload).toHaveBeenCalledTimes(1));
    expect((onUpload.mock.calls[0] as unknown[])[0]).toHaveLength(7);
    await waitFor(() => expect(screen.queryByText('미리보기 (총 7개 행)')).toBeNull());

    fireEvent.click(await screen.findByRole('button', { name: '엑셀 불러오기' }));
    await screen.findByRole('heading', { name: '엑셀 불러오기' });
    expect(screen.queryByText(/선택된 파일/)).toBeNull();
    expect((screen.getByRole('button', { name: '불러오기' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('shows how far the rows handed over have come while the screen sends them', async () => {
    const replies: (() => void)[] = [];
    const onUpload = vi.fn((rows: SheetRow[], file: string) =>
      runWriteSeries(importPlan('test', file), rows, (_row, k) => `${k + 1}행`, async (_row, _k, send) => {
        await send(() => new Promise<void>((resolve) => replies.push(resolve)));
      }),
    );
    const { choose } = openDialog({ onUpload });
    choose(fileOf(workbook([[['이름'], ['가'], ['나']]])));
    await screen.findByText('미리보기 (총 2개 행)');
    fireEvent.click(screen.getByRole('button', { name: '불러오기' }));
    expect(await screen.findByText('불러오는 중... 0 / 2행')).toBeTruthy();
    replies[0]();
    expect(await screen.findByText('불러오는 중... 1 / 2행')).toBeTruthy();
    await waitFor(() => expect(replies).toHaveLength(2));
    replies[1]();
    await waitFor(() => expect(screen.queryByText(/불러오는 중/)).toBeNull());
  });

  it('refuses a sheet with only a header row: 불러오기 stays off until a workbook with rows is read', async () => {
    const { onUpload, choose } = openDialog();
    const load = () => screen.getByRole('button', { name: '불러오기' }) as HTMLButtonElement;
    choose(fileOf(workbook([[['이름', '금액']]])));
    expect(await screen.findByText('엑셀 파일에 데이터가 없습니다')).toBeTruthy();
    expect(screen.queryByText(/미리보기/)).toBeNull();
    expect(load().disabled).toBe(true);
    fireEvent.click(load());
    choose(fileOf(workbook([[['이름'], ['김철수']]])));
    await screen.findByText('미리보기 (총 1개 행)');
    expect(onUpload).not.toHaveBeenCalled();
    expect(load().disabled).toBe(false);
  });

  it('counts a required column that is empty in the first row as missing', async () => {
    const { onUpload, choose } = openDialog({ acceptedColumns: ['이름', '금액'] });
    choose(fileOf(workbook([[['이름', '금액'], ['김철수', null], ['이영희', 500]]])));
    await screen.findByText('미리보기 (총 2개 행)');
    fireEvent.click(screen.getByRole('button', { name: '불러오기' }));
    expect(await screen.findByText('필수 컬럼이 누락되었습니다: 금액')).toBeTruthy();
    expect(onUpload).not.toHaveBeenCalled();
  });

  it('previews and hands over the rows below the header under a title block, and still names missing columns', async () => {
    const { onUpload, choose } = openDialog({ acceptedColumns: ['이름', '금액'] });
    choose(fileOf(workbook([[['교인 목록'], ['2024'], [], ['이름', '금액'], ['김철수', 1000]]])));
    await screen.findByText('미리보기 (총 1개 행)');
    fireEvent.click(screen.getByRole('button', { name: '불러오기' }));
    await waitFor(() => expect(onUpload).toHaveBeenCalledWith([{ 이름: '김철수', 금액: 1000 }], 'members.xlsx'));
    cleanup();

    const refused = openDialog({ acceptedColumns: ['이름', '금액'] });
    refused.choose(fileOf(workbook([[['교인 목록'], [], ['이름', '전화'], ['김철수', '010']]])));
    await screen.findByText('미리보기 (총 2개 행)');
    fireEvent.click(screen.getByRole('button', { name: '불러오기' }));
    expect(await screen.findByText('필수 컬럼이 누락되었습니다: 이름, 금액')).toBeTruthy();
    expect(refused.onUpload).not.toHaveBeenCalled();
  });

  it('shows a reading error for a file that is no workbook', async () => {
    const { choose } = openDialog();
    choose(new File([new Uint8Array([0x50, 0x4b, 0x03, 0x04, 1, 2, 3])], 'broken.xlsx'));
    expect(await screen.findByText(/^엑셀 파일을 읽는 중 오류가 발생했습니다: /)).toBeTruthy();
    expect((screen.getByRole('button', { name: '불러오기' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('keeps the dialog open with the upload error', async () => {
    const onUpload = vi.fn(async () => {
      throw new Error('Query returned no rows');
    });
    const { choose } = openDialog({ onUpload, title: 'Excel 업로드' });
    expect(screen.getByRole('heading', { name: '엑셀 불러오기' })).toBeTruthy();
    choose(fileOf(workbook([[['이름'], ['김철수']]])));
    await screen.findByText('미리보기 (총 1개 행)');
    fireEvent.click(screen.getByRole('button', { name: '불러오기' }));
    expect(await screen.findByText('불러오기 처리 중 오류가 발생했습니다: Query returned no rows')).toBeTruthy();
    expect(screen.getByText('미리보기 (총 1개 행)')).toBeTruthy();
  });
});
