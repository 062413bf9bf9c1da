// The frame the offerings and expenses screens share: the period card with
// its buttons, the server-paged table, delete, print, export, import and the
// message bar. Each screen supplies its texts, columns, dialog and import.
import { useState, type ReactNode } from 'react';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Paper from '@mui/material/Paper';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import AddIcon from '@mui/icons-material/Add';
import DataTable, { type DataTableColumn } from '../../components/DataTable';
import PrintButton from '../../components/print/PrintButton';
import A4PrintDocument, { type A4Column } from '../../components/print/A4PrintDocument';
import ExcelExportButton from '../../components/excel/ExcelExportButton';
import ExcelImportDialog from '../../components/excel/ExcelImportDialog';
import type { ExportColumn } from '../../components/excel/exportWorkbook';
import type { SheetRow } from '../../components/excel/readSheetRows';
import { useNotice, type Notice } from '../../components/Notice';
import { useCutSeriesNotice } from '../../components/useCutSeriesNotice';
import { errorDetail } from '../../lib/errors';
import { usePagedPeriod, type PageKey } from '../../components/period/usePagedPeriod';
import { formatWon } from '../../lib/format';
import { sortNewestFirst } from '../../lib/sort';
import { confirmed } from '../../lib/gestures';
import { useAction } from '../../lib/useAction';
import type { EntryBook } from '../../api/entries';

export const FIRST_ROWS_PER_PAGE = 50;

/** Amounts in the delete question: ko-KR grouping. */
export function groupedAmount(value: unknown): string {
  return Number(value ?? 0).toLocaleString('ko-KR');
}

const money = (value: unknown) => formatWon(Number(value) || 0);

const TOOLBAR_BUTTON = { px: 1, flexShrink: 0, whiteSpace: 'nowrap' } as const;

export interface EntryDialogProps<T> {
  open: boolean;
  row: T | null;
  onClose: () => void;
  onSaved: () => void;
}

export interface EntryListScreenProps<T extends { id: number }> {
  heading: string;
  addLabel: string;
  addColor: 'success' | 'error';
  startKey: string;
  endKey: string;
  /** The book listed, counted and deleted from. */
  book: Pick<EntryBook<T, unknown>, 'list' | 'count' | 'remove'>;
  listFailureText: string;
  tableColumns: readonly DataTableColumn[];
  printTitle: string;
  printColumns: readonly A4Column[];
  exportFilename: string;
  exportColumns: readonly ExportColumn[];
  /** What the exported rows lack, fetched when the export is pressed. */
  completeExportRows?: (rows: readonly Record<string, unknown>[]) => Promise<readonly Record<string, unknown>[]>;
  importColumns: readonly string[];
  deleteQuestion: (row: T) => string;
  deletedText: string;
  /** The screen's own key: its import's record of a cut series. */
  screen: string;
  /** Imports the sheet's rows, read from the named file; answers the message bar's text and severity. */
  importRows: (rows: SheetRow[], file: string) => Promise<Notice>;
  renderDialog: (props: EntryDialogProps<T>) => ReactNode;
}

const NO_PAGE = { rows: [], total: 0, page: 0 };

/** One page of a period's rows, the period's count and the page they are (the last with rows, when the asked one was left empty). */
interface EntryPage<T> {
  rows: T[];
  total: number;
  page: number;
}

export default function EntryListScreen<T extends { id: number }>(props: EntryListScreenProps<T>) {
  const [dialogOpen, setDialogOpen] = useState(false);
  const [editing, setEditing] = useState<T | null>(null);
  const bar = useNotice();
  const { notify, notice } = bar;
  useCutSeriesNotice(bar, props.screen);
  const { busy: removing, guard } = useAction();
  // A save was answered and the rows on screen are from before it: 수정 waits for the reload.
  const [savedSinceListed, setSavedSinceListed] = useState(false);

  const readPage = async (key: PageKey): Promise<EntryPage<T>> => {
    const params = { start_date: key.startDate, end_date: key.endDate };
    const size = key.rowsPerPage;
    const listAt = (at: number) => props.book.list({ ...params, limit: size, offset: at * size });
    const [list, count] = await Promise.all([listAt(key.page), props.book.count(params)]);
    const total = Number(count?.count) || 0;
    let rows = Array.isArray(list) ? list : [];
    // A page left empty (its rows were deleted) gives way to the last page that has rows.
    const lastPage = Math.max(0, Math.ceil(total / size) - 1);
    let shownPage = key.page;
    if (rows.length === 0 && key.page > lastPage) {
      shownPage = lastPage;
      const last = await listAt(lastPage);
      rows = Array.isArray(last) ? last : [];
    }
    return { rows: sortNewestFirst(rows, 'date'), total, page: shownPage };
  };

  const paged = usePagedPeriod({
    startKey: props.startKey,
    endKey: props.endKey,
    firstRowsPerPage: FIRST_ROWS_PER_PAGE,
    readPage,
    empty: NO_PAGE,
    failureText: props.listFailureText,
  });
  const { page, rowsPerPage, listing, changePage, changeRowsPerPage } = paged;
  const { startDate, endDate, setStartDate, setEndDate } = paged.period;
  const rows = listing.data.rows;
  // The period of the rows on screen, which the print names.
  const listed = { start: listing.key?.startDate ?? '', end: listing.key?.endDate ?? '' };

  const reload = () => void listing.reload();
  const search = () => void paged.search();

  const openAdd = () => {
    setEditing(null);
    setDialogOpen(true);
  };

  const openEdit = (row: T) => {
    setEditing(row);
    setDialogOpen(true);
  };

  const closeDialog = () => {
    setDialogOpen(false);
    setEditing(null);
  };

  const saved = () => {
    setDialogOpen(false);
    setEditing(null);
    setSavedSinceListed(true);
    void listing.reload().then(() => setSavedSinceListed(false));
  };

  const remove = guard(async (row: T) => {
    if (!confirmed(props.deleteQuestion(row))) return false;
    try {
      await props.book.remove(row.id);
      // The deleted row leaves at once, so no press reaches its buttons again before the reload draws.
      listing.patch((shown) => ({ ...shown, rows: shown.rows.filter((other) => other.id !== row.id), total: Math.max(0, shown.total - 1) }));
      notify(props.deletedText, 'success');
      reload();
    } catch (error) {
      notify(errorDetail(error) || '삭제 실패', 'error');
    }
  });

  const upload = async (sheetRows: SheetRow[], file: string) => {
    const result = await props.importRows(sheetRows, file);
    notify(result.text, result.severity);
    reload();
  };

  return (
    <Box>
      <Typography variant="h4" sx={{ fontWeight: 'bold', mb: 3 }}>
        {props.heading}
      </Typography>
      <Paper sx={{ p: 2, mb: 2 }}>
        {/* Compact buttons and gaps, so that the period and all six buttons share one row from the start
            size up, the print button at the width of its longer label "인쇄 준비중" from the first moment. */}
        <Box sx={{ display: 'flex', gap: 0.75, alignItems: 'center', flexWrap: 'wrap', '& .MuiButton-root': TOOLBAR_BUTTON }}>
          <TextField
            type="date"
            size="small"
            label="시작일"
            value={startDate}
            onChange={(event) => setStartDate(event.target.value)}
            slotProps={{ inputLabel: { shrink: true } }}
          />
          <TextField
            type="date"
            size="small"
            label="종료일"
            value={endDate}
            onChange={(event) => setEndDate(event.target.value)}
            slotProps={{ inputLabel: { shrink: true } }}
          />
          <Button variant="contained" onClick={search}>
            조회
          </Button>
          <Button variant="contained" color={props.addColor} startIcon={<AddIcon />} onClick={openAdd} sx={{ ml: 'auto' }}>
            {props.addLabel}
          </Button>
          <PrintButton
            title={props.printTitle}
            content={
              <A4PrintDocument
                title={props.printTitle}
                subtitle={`기간: ${listed.start} ~ ${listed.end}`}
                columns={props.printColumns}
                data={rows}
                pageRows={18}
                formatters={{ amount: money }}
              />
            }
          />
          <ExcelExportButton
            data={rows}
            filename={props.exportFilename}
            columns={props.exportColumns}
            completeRows={props.completeExportRows}
            loading={listing.loading}
          />
          <ExcelImportDialog title="Excel 업로드" acceptedColumns={props.importColumns} onUpload={upload} />
        </Box>
      </Paper>

      {props.renderDialog({ open: dialogOpen, row: editing, onClose: closeDialog, onSaved: saved })}

      <DataTable
        columns={props.tableColumns}
        data={rows}
        formatters={{ amount: money }}
        onEdit={openEdit}
        editDisabled={savedSinceListed}
        deleteDisabled={removing}
        onDelete={(row) => void remove(row)}
        loading={listing.loading}
        serverPagination={{
          count: listing.data.total,
          page: listing.key ? listing.data.page : page,
          rowsPerPage,
          onPageChange: changePage,
          onRowsPerPageChange: changeRowsPerPage,
        }}
      />

      {notice}
    </Box>
  );
}
