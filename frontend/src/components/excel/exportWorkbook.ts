import * as XLSX from '@e965/xlsx';
import { localDateString } from '../../lib/dates';

export const XLSX_MIME_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
const FORMATS: Record<string, string> = { currency: '#,##0"원"', number: '#,##0' };

export interface ExportColumn {
  id: string;
  label?: unknown;
  format?: string;
  excelWidth?: number;
  widthChars?: number;
}

export interface ExportWorkbookInput {
  title?: string;
  subtitle?: string;
  data?: readonly Record<string, unknown>[];
  columns?: readonly ExportColumn[];
  filename?: string;
}

export function sanitizeSheetName(name: string | null | undefined): string {
  const cleaned = (name || 'Sheet1').replace(/[\\/?*[\]:]/g, ' ').trim().slice(0, 31);
  return cleaned || 'Sheet1';
}

export function sanitizeExportFileName(name: string | null | undefined): string {
  const cleaned = (name || 'export').replace(/[<>:"/\\|?*]/g, '_').trim();
  return cleaned || 'export';
}

/** The saved file's name: the cleaned name, "_", the local day and ".xlsx". */
export function exportFileName(filename: string, day: Date = new Date()): string {
  return `${sanitizeExportFileName(filename)}_${localDateString(day)}.xlsx`;
}

const DECIMAL = /^[+-]?(\d+(\.\d*)?|\.\d+)(e[+-]?\d+)?$/i;

/** A money or count cell as a number when it reads as one; otherwise unchanged. */
function numericCell(value: unknown): unknown {
  if (typeof value !== 'string' || value === '') return value;
  const text = value.replace(/,/g, '').trim();
  if (!DECIMAL.test(text)) return value;
  const n = Number(text);
  return Number.isFinite(n) ? n : value;
}

function labelText(label: unknown): string {
  return label === undefined || label === null ? '' : String(label);
}

/** The bytes of a one-sheet .xlsx file: title, subtitle, header row and data rows. */
export function buildExportWorkbook({
  title = '',
  subtitle = '',
  data = [],
  columns = [],
  filename = 'export',
}: ExportWorkbookInput): Uint8Array<ArrayBuffer> {
  const cols = columns.filter((column) => column.id !== 'actions');
  const rows = Array.isArray(data) ? data : [];
  const aoa: unknown[][] = [];
  if (title) aoa.push([title]);
  if (subtitle) aoa.push([subtitle]);
  if (title || subtitle) aoa.push([]);
  const headerRow = aoa.length;
  aoa.push(cols.map((column) => labelText(column.label)));
  for (const row of rows) {
    aoa.push(
      cols.map((column) => {
        const value = row?.[column.id];
        if (value === undefined || value === null) return '';
        return FORMATS[column.format ?? ''] ? numericCell(value) : value;
      }),
    );
  }

  const sheet = XLSX.utils.aoa_to_sheet(aoa);
  if (title && cols.length > 1) {
    sheet['!merges'] = [{ s: { r: 0, c: 0 }, e: { r: 0, c: cols.length - 1 } }];
  }
  sheet['!cols'] = cols.map((column) => ({
    wch: column.excelWidth ?? column.widthChars ?? Math.max(12, labelText(column.label).length + 6),
  }));
  const lastRow = headerRow + rows.length;
  const lastCol = Math.max(cols.length - 1, 0);
  sheet['!autofilter'] = {
    ref: XLSX.utils.encode_range({ s: { r: headerRow, c: 0 }, e: { r: lastRow, c: lastCol } }),
  };
  cols.forEach((column, c) => {
    const format = FORMATS[column.format ?? ''];
    if (!format) return;
    for (let r = headerRow + 1; r <= lastRow; r += 1) {
      const cell = sheet[XLSX.utils.encode_cell({ r, c })];
      if (cell && cell.t === 'n') cell.z = format;
    }
  });

  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, sheet, sanitizeSheetName(filename));
  return new Uint8Array(XLSX.write(book, { bookType: 'xlsx', type: 'array' }) as ArrayBuffer);
}
