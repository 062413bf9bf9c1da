// The frame the offerings and expenses screens share: the period card with
// its buttons, the server-paged table, delete, print, export, import and the
// message bar. Each screen supplies its texts, columns, dialog and import.
import { useEffect, useRef, useState, type ReactNode } from 'react';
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
import { errorDetail } from '../../lib/errors';
import { loadDataPeriod } from '../../api/dataPeriod';
import { normalizeDateRange } from '../../lib/dates';
import { formatWon } from '../../lib/format';
import { sortNewestFirst } from '../../lib/sort';
import { useSessionState } from '../../lib/useSessionState';
import { confirmed } from '../../lib/gestures';
import { useAction } from '../../lib/useAction';
import type { EntryBook } from '../../api/entries';

export const FIRST_ROWS_PER_PAGE = 50;

/** Amounts in the delete question: ko-KR grouping. */
export function groupedAmount(value: unknown): string {
  return Number(value ?? 0).toLocaleString('ko-KR');
}

const money = (value: unknown) => formatWon(Number(value) || 0);

const TOOLBAR_BUTTON = { px: 1.25, flexShrink: 0, whiteSpace: 'nowrap' } as const;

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
  importColumns: readonly string[];
  deleteQuestion: (row: T) => string;
  deletedText: string;
  /** Imports the sheet's rows; answers the message bar's text and severity. */
  importRows: (rows: SheetRow[]) => Promise<Notice>;
  renderDialog: (props: EntryDialogProps<T>) => ReactNode;
}

export default function EntryListScreen<T extends { id: number }>(props: EntryListScreenProps<T>) {
  const [rows, setRows] = useState<T[]>([]);
  const [startDate, setStartDate] = useSessionState(props.startKey, '');
  const [endDate, setEndDate] = useSessionState(props.endKey, '');
  const [page, setPage] = useState(0);
  const [rowsPerPage, setRowsPerPage] = useState(FIRST_ROWS_PER_PAGE);
  const [total, setTotal] = useState(0);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [editing, setEditing] = useState<T | null>(null);
  const { notify, notice } = useNotice();
  const { busy: removing, guard } = useAction();
  // A save was answered and the rows on screen are from before it: 수정 waits for the reload.
  const [savedSinceListed, setSavedSinceListed] = useState(false);
  // The period of the rows on screen, which the print names.
  const [listed, setListed] = useState({ start: '', end: '' });
  // Only the newest load may fill the table: an older reply arriving late is dropped.
  const loadSerial = useRef(0);

  const load = async (atPage: number, size: number, start: string, end: string) => {
    const range = normalizeDateRange(start, end);
    if (!range.startDate || !range.endDate) return;
    setStartDate(range.startDate);
    setEndDate(range.endDate);
    const params = { start_date: range.startDate, end_date: range.endDate };
    const serial = ++loadSerial.current;
    try {
      const [list, count] = await Promise.all([
        props.book.list({ ...params, limit: size, offset: atPage * size }),
        props.book.count(params),
      ]);
      if (serial !== loadSerial.current) return;
      const pageRows = Array.isArray(list) ? list : [];
      const counted = Number(count?.count) || 0;
      // A page left empty (its rows were deleted) gives way to the last page that has rows.
      const lastPage = Math.max(0, Math.ceil(counted / size) - 1);
      if (pageRows.length === 0 && atPage > lastPage) {
        setPage(lastPage);
        await load(lastPage, size, start, end);
        return;
      }
      setRows(sortNewestFirst(pageRows, 'date'));
      setSavedSinceListed(false);
      setListed({ start: range.startDate, end: range.endDate });
      setTotal(counted);
    } catch (error) {
      console.error(props.listFailureText, error);
    }
  };

  const reload = () => void load(page, rowsPerPage, startDate, endDate);

  useEffect(() => {
    let cancelled = false;
    (async () => {
      if (startDate && endDate) {
        await load(0, FIRST_ROWS_PER_PAGE, startDate, endDate);
        return;
      }
      const period = await loadDataPeriod();
      if (cancelled) return;
      setStartDate(period.start_date);
      setEndDate(period.end_date);
      await load(0, FIRST_ROWS_PER_PAGE, period.start_date, period.end_date);
    })();
    return () => {
      cancelled = true;
    };
    // first display only
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const search = () => {
    setPage(0);
    void load(0, rowsPerPage, startDate, endDate);
  };

  const changePage = (next: number) => {
    setPage(next);
    void load(next, rowsPerPage, startDate, endDate);
  };

  const changeRowsPerPage = (size: number) => {
    setRowsPerPage(size);
    setPage(0);
    void load(0, size, startDate, endDate);
  };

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
    reload();
  };

  const remove = guard(async (row: T) => {
    if (!confirmed(props.deleteQuestion(row))) return false;
    try {
      await props.book.remove(row.id);
      // The deleted row leaves at once, so no press reaches its buttons again before the reload draws.
      setRows((shown) => shown.filter((other) => other.id !== row.id));
      setTotal((count) => Math.max(0, count - 1));
      notify(props.deletedText, 'success');
      reload();
    } catch (error) {
      notify(errorDetail(error) || '삭제 실패', 'error');
    }
  });

  const upload = async (sheetRows: SheetRow[]) => {
    const result = await props.importRows(sheetRows);
    notify(result.text, result.severity);
    reload();
  };

  return (
    <Box>
      <Typography variant="h4" sx={{ fontWeight: 'bold', mb: 3 }}>
        {props.heading}
      </Typography>
      <Paper sx={{ p: 2, mb: 2 }}>
        {/* Compact buttons, so that the period and all six buttons share one row from the start size up. */}
        <Box sx={{ display: 'flex', gap: 1, alignItems: 'center', flexWrap: 'wrap', '& .MuiButton-root': TOOLBAR_BUTTON }}>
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
          <ExcelExportButton data={rows} filename={props.exportFilename} columns={props.exportColumns} />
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
        serverPagination={{
          count: total,
          page,
          rowsPerPage,
          onPageChange: changePage,
          onRowsPerPageChange: changeRowsPerPage,
        }}
      />

      {notice}
    </Box>
  );
}
