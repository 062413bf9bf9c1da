import { memo, useEffect, useMemo, useState, type ReactNode } from 'react';
import IconButton from '@mui/material/IconButton';
import LinearProgress from '@mui/material/LinearProgress';
import Paper from '@mui/material/Paper';
import Table from '@mui/material/Table';
import TableBody from '@mui/material/TableBody';
import TableCell from '@mui/material/TableCell';
import TableContainer from '@mui/material/TableContainer';
import TableHead from '@mui/material/TableHead';
import TablePagination from '@mui/material/TablePagination';
import TableRow from '@mui/material/TableRow';
import TableSortLabel from '@mui/material/TableSortLabel';
import TextField from '@mui/material/TextField';
import Box from '@mui/material/Box';
import EditIcon from '@mui/icons-material/Edit';
import DeleteIcon from '@mui/icons-material/Delete';
import { cellOf, shownCell, type CellFormatter, type Row } from '../lib/rows';
import { freeTextWrap, NO_WRAP } from './cellWrap';
import { LOADING_FIGURE, noRowsText } from './loadingTexts';

export type { Row };

export interface DataTableColumn {
  id: string;
  label: ReactNode;
  align?: 'left' | 'right' | 'center';
  sortable?: boolean;
  /** Read by the Excel export: "currency" or "number" for money and counts. */
  format?: string;
  excelWidth?: number;
  widthChars?: number;
  /** Kept on one line, as days and entry numbers are. */
  noWrap?: boolean;
  /**
   * Free text (names, 적요, 거래처, 메모): a word longer than a short name (a
   * name written without spaces) breaks inside the cell instead of pushing
   * the row out of view; shorter words break only between words.
   */
  breakWords?: boolean;
}

const cellWrap = (column: DataTableColumn, row: Row) =>
  column.noWrap ? NO_WRAP : column.breakWords ? freeTextWrap(cellOf(row, column.id)) : undefined;

export interface ServerPagination {
  count: number;
  page: number;
  rowsPerPage: number;
  onPageChange: (page: number) => void;
  onRowsPerPageChange: (rowsPerPage: number) => void;
}

export interface DataTableProps<T extends Row = Row> {
  columns: readonly DataTableColumn[];
  data: readonly T[];
  formatters?: Record<string, CellFormatter<T>>;
  onRowDoubleClick?: (row: T) => void;
  onEdit?: (row: T) => void;
  /** The rows' 수정 buttons are off: a save was answered and the rows shown may be from before it. */
  editDisabled?: boolean;
  onDelete?: (row: T) => void;
  /** The rows' 삭제 buttons are off: a delete is on its way. */
  deleteDisabled?: boolean;
  serverPagination?: ServerPagination;
  /**
   * A load of the list is running: a bar runs over the rows the table still
   * shows, and a table without rows says it is loading, not that there are none.
   */
  loading?: boolean;
}

export const ROWS_PER_PAGE_OPTIONS = [10, 25, 50, 100];

/** One collator for every table: Korean dictionary order. */
export const koreanCollator = new Intl.Collator('ko');

export function searchRows<T extends Row>(rows: readonly T[], text: string): T[] {
  const needle = text.toLowerCase();
  // Every text holds the empty search: then a truthy value is enough, without its text.
  const matches = needle ? (value: unknown) => Boolean(value) && String(value).toLowerCase().includes(needle) : Boolean;
  return rows.filter((row) => Object.values(row ?? {}).some(matches));
}

export function compareCells(a: unknown, b: unknown): number {
  if (typeof a === 'number' && typeof b === 'number') return a - b;
  return koreanCollator.compare(a ? String(a) : '', b ? String(b) : '');
}

export function sortRows<T extends Row>(rows: readonly T[], column: string | null, direction: 'asc' | 'desc'): T[] {
  if (!column) return [...rows];
  const sign = direction === 'asc' ? 1 : -1;
  // Array sort is stable: equal rows keep their order.
  return [...rows].sort((x, y) => sign * compareCells(cellOf(x, column), cellOf(y, column)));
}

/**
 * The paging bar's range text of the rows a page shows: the first and last
 * row numbers and the total; a page without rows shows 0-0.
 */
export function rangeText(page: number, rowsPerPage: number, shownRows: number, count: number): string {
  if (shownRows === 0) return `0-0 / 총 ${count}건`;
  const from = page * rowsPerPage + 1;
  return `${from}-${from + shownRows - 1} / 총 ${count}건`;
}

function DataTable<T extends Row = Row>({
  columns,
  data,
  formatters = {},
  onRowDoubleClick,
  onEdit,
  editDisabled = false,
  onDelete,
  deleteDisabled = false,
  serverPagination,
  loading = false,
}: DataTableProps<T>) {
  const server = serverPagination;
  const [page, setPage] = useState(0);
  const [rowsPerPage, setRowsPerPage] = useState(10);
  const [sortColumn, setSortColumn] = useState<string | null>(null);
  const [sortDirection, setSortDirection] = useState<'asc' | 'desc'>('asc');
  const [search, setSearch] = useState('');

  const rows = useMemo(() => (Array.isArray(data) ? data : []), [data]);
  const prepared = useMemo(
    () => (server ? rows : sortRows(searchRows(rows, search), sortColumn, sortDirection)),
    [server, rows, search, sortColumn, sortDirection],
  );

  // A list that shrank below the current page shows its last page instead.
  const lastPage = Math.max(0, Math.ceil(prepared.length / rowsPerPage) - 1);
  const clientPage = Math.min(page, lastPage);
  useEffect(() => {
    if (!server && page > lastPage) setPage(lastPage);
  }, [server, page, lastPage]);

  const shown = server ? rows : prepared.slice(clientPage * rowsPerPage, (clientPage + 1) * rowsPerPage);
  const hasActions = Boolean(onEdit || onDelete);
  const spanAll = columns.length + (hasActions ? 1 : 0);

  const clickHeader = (id: string) => {
    if (sortColumn === id && sortDirection === 'asc') setSortDirection('desc');
    else {
      setSortColumn(id);
      setSortDirection('asc');
    }
  };

  const cell = (row: T, id: string) => {
    return shownCell(row, id, formatters[id]);
  };

  return (
    <Paper className="data-table">
      {!server && (
        <Box sx={{ p: '16px' }}>
          <TextField
            fullWidth
            size="small"
            variant="outlined"
            label="검색"
            placeholder="검색어를 입력하세요..."
            value={search}
            onChange={(event) => {
              setSearch(event.target.value);
              setPage(0);
            }}
          />
        </Box>
      )}
      <TableContainer sx={{ position: 'relative' }} aria-busy={loading}>
        {loading && <LinearProgress className="data-table-loading" sx={{ position: 'absolute', top: 0, left: 0, right: 0 }} />}
        <Table>
          <TableHead>
            <TableRow sx={{ bgcolor: '#f5f5f5' }}>
              {columns.map((column) => (
                <TableCell key={column.id} align={column.align ?? 'left'} sx={{ fontWeight: 'bold' }}>
                  {!server && column.sortable !== false ? (
                    <TableSortLabel
                      active={sortColumn === column.id}
                      direction={sortColumn === column.id ? sortDirection : 'asc'}
                      onClick={() => clickHeader(column.id)}
                    >
                      {column.label}
                    </TableSortLabel>
                  ) : (
                    column.label
                  )}
                </TableCell>
              ))}
              {hasActions && (
                <TableCell align="center" sx={{ fontWeight: 'bold' }}>
                  관리
                </TableCell>
              )}
            </TableRow>
          </TableHead>
          <TableBody>
            {shown.length === 0 ? (
              <TableRow>
                <TableCell colSpan={spanAll} align="center">
                  {noRowsText(loading)}
                </TableCell>
              </TableRow>
            ) : (
              shown.map((row, index) => (
                <TableRow
                  key={String(cellOf(row, 'id') ?? `row-${index}`)}
                  hover
                  onDoubleClick={onRowDoubleClick ? () => onRowDoubleClick(row) : undefined}
                  sx={onRowDoubleClick ? { cursor: 'pointer' } : undefined}
                >
                  {columns.map((column) => (
                    <TableCell
                      key={column.id}
                      align={column.align ?? 'left'}
                      sx={cellWrap(column, row)}
                    >
                      {cell(row, column.id)}
                    </TableCell>
                  ))}
                  {hasActions && (
                    <TableCell align="center">
                      {onEdit && (
                        <IconButton size="small" color="primary" aria-label="수정" title="수정" disabled={editDisabled} onClick={() => onEdit(row)}>
                          <EditIcon fontSize="small" />
                        </IconButton>
                      )}
                      {onDelete && (
                        <IconButton size="small" color="error" aria-label="삭제" title="삭제" disabled={deleteDisabled} onClick={() => onDelete(row)}>
                          <DeleteIcon fontSize="small" />
                        </IconButton>
                      )}
                    </TableCell>
                  )}
                </TableRow>
              ))
            )}
          </TableBody>
        </Table>
      </TableContainer>
      <TablePagination
        component="div"
        rowsPerPageOptions={ROWS_PER_PAGE_OPTIONS}
        labelRowsPerPage="페이지당 행 수:"
        labelDisplayedRows={({ count }) =>
          loading && shown.length === 0
            ? LOADING_FIGURE
            : rangeText(server ? server.page : clientPage, server ? server.rowsPerPage : rowsPerPage, shown.length, count)
        }
        count={server ? server.count : prepared.length}
        page={server ? server.page : clientPage}
        rowsPerPage={server ? server.rowsPerPage : rowsPerPage}
        onPageChange={(_, next) => (server ? server.onPageChange(next) : setPage(next))}
        onRowsPerPageChange={(event) => {
          const size = parseInt(event.target.value, 10);
          if (server) server.onRowsPerPageChange(size);
          else {
            setRowsPerPage(size);
            setPage(0);
          }
        }}
      />
    </Paper>
  );
}

/** Renders again only when a property changes: a screen's other state (a form being typed) leaves a long list alone. */
export default memo(DataTable) as typeof DataTable;
