import * as XLSX from '@e965/xlsx';

export type SheetRow = Record<string, unknown>;

/** Rows of the workbook's first sheet below its header row, keyed by the header texts. */
export function readSheetRows(bytes: ArrayBuffer | Uint8Array): SheetRow[] {
  const book = XLSX.read(bytes, { type: 'array' });
  const first = book.SheetNames[0];
  const sheet = first === undefined ? undefined : book.Sheets[first];
  if (!sheet) return [];
  return XLSX.utils.sheet_to_json<SheetRow>(sheet, { raw: true, blankrows: false });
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
