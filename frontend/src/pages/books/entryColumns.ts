// The columns of the offerings and expenses lists: the date, the screen's own
// party column, the item, the amount and the memo.
import type { ExportColumn } from '../../components/excel/exportWorkbook';
import { ACCOUNT_CODE_COLUMN, MEMBER_CODE_COLUMN } from '../../components/excel/importLinks';
import { printedColumns, type A4Column } from '../../components/print/A4PrintDocument';

/** The screen's party column, e.g. { id: 'member_name', label: '성명' }. */
export interface PartyColumn {
  id: string;
  label: string;
}

/** The columns of the table. */
export function listColumns(party: PartyColumn) {
  return [
    { id: 'date', label: '날짜', noWrap: true },
    { id: party.id, label: party.label, breakWords: true },
    { id: 'item_name', label: '항목', breakWords: true },
    { id: 'amount', label: '금액', align: 'right' as const },
    { id: 'memo', label: '메모', breakWords: true },
  ];
}

// Widths of the printed list: the memo gets the room its sentence needs.
const PRINT_WIDTHS: Record<string, string> = { date: '13%', item_name: '15%', amount: '15%', memo: '40%' };
const PARTY_PRINT_WIDTH = '17%';

/** The columns of the printed list. */
export function printColumns(party: PartyColumn): A4Column[] {
  return printedColumns(listColumns(party), { ...PRINT_WIDTHS, [party.id]: PARTY_PRINT_WIDTH });
}

/**
 * The columns of the exported workbook; the last, the account's code, lets the
 * import find the same account again where several bear its name, as the
 * member's code beside the name (`memberCode`) finds the same member.
 */
export function exportColumns(party: PartyColumn, { memberCode = false } = {}): ExportColumn[] {
  return [
    { id: 'date', label: '날짜' },
    { id: party.id, label: party.label },
    ...(memberCode ? [{ id: 'member_code', label: MEMBER_CODE_COLUMN }] : []),
    { id: 'item_name', label: '항목' },
    { id: 'amount', label: '금액', format: 'currency' },
    { id: 'memo', label: '메모' },
    { id: 'account_code', label: ACCOUNT_CODE_COLUMN },
  ];
}
