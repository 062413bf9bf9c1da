import { useEffect, useRef, useState } from 'react';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Paper from '@mui/material/Paper';
import SearchIcon from '@mui/icons-material/Search';
import { normalizeDateRange } from '../../lib/dates';
import { formatWon } from '../../lib/format';
import { sortOldestFirst } from '../../lib/sort';
import { useSessionState } from '../../lib/useSessionState';
import DataTable from '../../components/DataTable';
import PageHeader from '../../components/PageHeader';
import { StatCard, StatCardRow } from '../../components/StatCard';
import PrintButton from '../../components/print/PrintButton';
import A4PrintDocument from '../../components/print/A4PrintDocument';
import ExcelExportButton from '../../components/excel/ExcelExportButton';
import ExcelImportDialog from '../../components/excel/ExcelImportDialog';
import DateRangeFields from '../../components/period/DateRangeFields';
import { useOpeningPeriod } from '../../components/period/useOpeningPeriod';
import { useNotice } from '../../components/Notice';
import {
  CASH_BOOK_COLUMNS,
  CASH_BOOK_EXPORT_COLUMNS,
  CASH_BOOK_FORMATTERS,
  CASH_BOOK_PRINT_COLUMNS,
  CASH_BOOK_PRINT_ROWS,
  CASH_BOOK_READ_ONLY,
  CASH_BOOK_ROWS_PER_PAGE,
  EMPTY_CASH_SUMMARY,
  cashSummaryOf,
  countOf,
} from './cashBookData';
import { cashBookSummary, countCashBook, listCashBook, type CashBookRow, type CashSummary } from '../../api/cashbook';

function SummaryCard({ label, value, color }: { label: string; value: number; color: string }) {
  return <StatCard label={label} value={formatWon(value)} color={color} className="cashbook-card" />;
}

export default function CashBookPage() {
  const [rows, setRows] = useState<CashBookRow[]>([]);
  const [summary, setSummary] = useState<CashSummary>(EMPTY_CASH_SUMMARY);
  const [startDate, setStartDate] = useSessionState('cashbook_startDate', '');
  const [endDate, setEndDate] = useSessionState('cashbook_endDate', '');
  const [page, setPage] = useState(0);
  const [rowsPerPage, setRowsPerPage] = useState(CASH_BOOK_ROWS_PER_PAGE);
  const [total, setTotal] = useState(0);
  const { notify, notice } = useNotice({ autoHideMs: 4000 });
  // The range of the last load: paging stays on it while the fields are edited.
  const loaded = useRef({ start: '', end: '' });
  // The range of the rows on screen, which the print names.
  const [listed, setListed] = useState({ start: '', end: '' });

  const loadPage = async (start: string, end: string, pageNo: number, perPage: number) => {
    try {
      const params = { start_date: start, end_date: end };
      const [list, count] = await Promise.all([
        listCashBook({ ...params, limit: perPage, offset: pageNo * perPage }),
        countCashBook(params),
      ]);
      setRows(sortOldestFirst(Array.isArray(list) ? list : [], 'transaction_date'));
      setListed({ start, end });
      setTotal(countOf(count));
    } catch (error) {
      console.error('현금출납부 로드 실패:', error);
    }
  };

  const loadSummary = async (start: string, end: string) => {
    try {
      setSummary(cashSummaryOf(await cashBookSummary({ start_date: start, end_date: end })));
    } catch (error) {
      console.error('현금 요약 로드 실패:', error);
    }
  };

  const loadPeriod = async (start: string, end: string) => {
    const range = normalizeDateRange(start, end);
    if (!range.startDate || !range.endDate) return;
    setStartDate(range.startDate);
    setEndDate(range.endDate);
    setPage(0);
    loaded.current = { start: range.startDate, end: range.endDate };
    await Promise.all([
      loadPage(range.startDate, range.endDate, 0, rowsPerPage),
      loadSummary(range.startDate, range.endDate),
    ]);
  };

  // A stored period loads at once; an empty one is filled from the data period.
  const stored = Boolean(startDate && endDate);
  useEffect(() => {
    if (stored) void loadPeriod(startDate, endDate);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useOpeningPeriod((period) => void loadPeriod(period.start_date, period.end_date), !stored);

  const changePage = (next: number) => {
    setPage(next);
    void loadPage(loaded.current.start, loaded.current.end, next, rowsPerPage);
  };

  const changeRowsPerPage = (next: number) => {
    setRowsPerPage(next);
    setPage(0);
    void loadPage(loaded.current.start, loaded.current.end, 0, next);
  };

  return (
    <Box>
      <PageHeader title="💰 현금출납부">
        <PrintButton
          title={`현금출납부_${listed.start}_${listed.end}`}
          content={
            <A4PrintDocument
              title={`현금출납부 (${listed.start} ~ ${listed.end})`}
              subtitle={`기간: ${listed.start} ~ ${listed.end}`}
              columns={CASH_BOOK_PRINT_COLUMNS}
              data={rows}
              formatters={CASH_BOOK_FORMATTERS}
              pageRows={CASH_BOOK_PRINT_ROWS}
            />
          }
        />
        <ExcelExportButton data={rows} columns={CASH_BOOK_EXPORT_COLUMNS} filename="현금출납부" />
        <ExcelImportDialog
          title="Excel 업로드"
          onUpload={() => notify(CASH_BOOK_READ_ONLY, 'info')}
        />
      </PageHeader>

      <Paper sx={{ p: 2, mb: 2 }}>
        <Box sx={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 2, alignItems: 'center' }}>
          <DateRangeFields startDate={startDate} endDate={endDate} onStart={setStartDate} onEnd={setEndDate} />
          <Button
            variant="contained"
            fullWidth
            startIcon={<SearchIcon />}
            onClick={() => void loadPeriod(startDate, endDate)}
          >
            조회
          </Button>
        </Box>
      </Paper>

      <StatCardRow columns={4}>
        <SummaryCard label="총 수입" value={summary.total_income} color="success.main" />
        <SummaryCard label="총 지출" value={summary.total_expense} color="error.main" />
        <SummaryCard label="순변동" value={summary.net_change} color={summary.net_change >= 0 ? 'success.main' : 'error.main'} />
        <SummaryCard label="현재 잔액" value={summary.current_balance} color="primary.main" />
      </StatCardRow>

      <DataTable
        columns={CASH_BOOK_COLUMNS}
        data={rows}
        formatters={CASH_BOOK_FORMATTERS}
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
