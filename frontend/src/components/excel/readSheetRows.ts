import * as XLSX from '@e965/xlsx';
import { textOf } from '../../lib/rows';

export type SheetRow = Record<string, unknown>;

// The row of the sheet each read row stands in, counted from 1 as the
// spreadsheet program shows it; kept beside the rows so that their keys stay
// the header's texts alone.
const SHEET_ROW_NUMBERS = new WeakMap<SheetRow, number>();

/**
 * The sheet row (from 1) that `row`, the `index`-th of the rows handed over,
 * was read from; for a row not read from a sheet, the place it would have under
 * a header in row 1.
 */
export function sheetRowNumber(row: SheetRow, index: number): number {
  return SHEET_ROW_NUMBERS.get(row) ?? index + 2;
}

/** The first of the named cells that holds something, as text, else empty text. */
export function firstCell(row: SheetRow, ...names: string[]): string {
  for (const name of names) {
    const text = textOf(row[name]);
    if (text !== '') return text;
  }
  return '';
}

/**
 * The keys of the header row's columns: each cell's text, a repeated text with
 * "_1", "_2", ... as the workbook reader names it; none (undefined) for an
 * empty cell, such as the second column under a heading merged over two.
 */
function headerKeys(sheet: XLSX.WorkSheet, range: XLSX.Range, r: number): (string | undefined)[] {
  const seen = new Map<string, number>();
  const taken = new Set<string>();
  const keys: (string | undefined)[] = [];
  for (let c = range.s.c; c <= range.e.c; c += 1) {
    const text = XLSX.utils.format_cell(sheet[XLSX.utils.encode_cell({ r, c })]);
    if (text.trim() === '') {
      keys.push(undefined);
      continue;
    }
    let key = text;
    let counter = seen.get(text) ?? 0;
    if (counter === 0) seen.set(text, 1);
    else {
      do key = `${text}_${counter++}`;
      while (taken.has(key));
      seen.set(text, counter);
    }
    taken.add(key);
    keys.push(key);
  }
  return keys;
}

// Cells under a column without a heading are read under this key, then dropped,
// so that a row holding only such cells still counts as a row.
const NO_HEADING = '\u0000';

/**
 * The header row: the first row that names every required column, so that a
 * title block above the header (a title, a subtitle, an empty row) is passed
 * over; the sheet's first row when nothing is required or no row names them all.
 */
function headerRow(sheet: XLSX.WorkSheet, range: XLSX.Range, required: readonly string[]): number {
  if (required.length === 0) return range.s.r;
  for (let r = range.s.r; r <= range.e.r; r += 1) {
    const keys = headerKeys(sheet, range, r);
    if (required.every((name) => keys.includes(name))) return r;
  }
  return range.s.r;
}

/**
 * Rows of the workbook's first sheet below its header row, keyed by the header
 * texts; a cell left empty, or under an empty header cell, gives no key. Each
 * row's place in the sheet is told by `sheetRowNumber`.
 */
export function readSheetRows(bytes: ArrayBuffer | Uint8Array, required: readonly string[] = []): SheetRow[] {
  const book = XLSX.read(bytes, { type: 'array' });
  const first = book.SheetNames[0];
  const sheet = first === undefined ? undefined : book.Sheets[first];
  if (!sheet?.['!ref']) return [];
  const range = XLSX.utils.decode_range(sheet['!ref']);
  const top = headerRow(sheet, range, required);
  const header = headerKeys(sheet, range, top).map((key) => key ?? NO_HEADING);
  const below = { s: { r: top + 1, c: range.s.c }, e: range.e };
  const rows = XLSX.utils.sheet_to_json<SheetRow>(sheet, { header, range: below, raw: true, blankrows: false });
  for (const row of rows) {
    delete row[NO_HEADING];
    // The reader marks each row with its sheet row, counted from 0.
    const at = (row as { __rowNum__?: unknown }).__rowNum__;
    if (typeof at === 'number') SHEET_ROW_NUMBERS.set(row, at + 1);
  }
  return rows;
}

/** Error raised when the browser cannot read the chosen file at all. */
export class FileReadError extends Error {}

export function readFileBytes(file: Blob): Promise<ArrayBuffer> {
  return new Promise((resolve, reject) => {
    let reader: FileReader;
    try {
      reader = new FileReader();
      reader.onload = () => resolve(reader.result as ArrayBuffer);
      reader.onerror = () => reject(new FileReadError(reader.error?.message ?? 'file could not be read'));
      reader.readAsArrayBuffer(file);
    } catch (error) {
      reject(new FileReadError(error instanceof Error ? error.message : String(error)));
    }
  });
}
