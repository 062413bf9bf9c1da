// The columns of the offerings and expenses lists: the date, the screen's own
// party column, the item, the amount and the memo.
import type { ExportColumn } from '../../components/excel/exportWorkbook';

/** The screen's party column, e.g. { id: 'member_name', label: '성명' }. */
export interface PartyColumn {
  id: string;
  label: string;
}

/** The columns of the table and of the printed list. */
export function listColumns(party: PartyColumn) {
  return [
    { id: 'date', label: '날짜' },
    { id: party.id, label: party.label },
    { id: 'item_name', label: '항목' },
    { id: 'amount', label: '금액', align: 'right' as const },
    { id: 'memo', label: '메모' },
  ];
}

/** The columns of the exported workbook. */
export function exportColumns(party: PartyColumn): ExportColumn[] {
  return [
    { id: 'date', label: '날짜' },
    { id: party.id, label: party.label },
    { id: 'item_name', label: '항목' },
    { id: 'amount', label: '금액', format: 'currency' },
    { id: 'memo', label: '메모' },
  ];
}
