import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Paper from '@mui/material/Paper';
import SearchIcon from '@mui/icons-material/Search';
import type { DateRange } from '../../lib/dates';
import { formatWon } from '../../lib/format';
import { sortOldestFirst } from '../../lib/sort';
import { sameKey, useLoad } from '../../lib/useLoad';
import DataTable from '../../components/DataTable';
import PageHeader from '../../components/PageHeader';
import { StatCard, StatCardRow } from '../../components/StatCard';
import PrintButton from '../../components/print/PrintButton';
import A4PrintDocument from '../../components/print/A4PrintDocument';
import ExcelExportButton from '../../components/excel/ExcelExportButton';
import ExcelImportDialog from '../../components/excel/ExcelImportDialog';
import DateRangeFields from '../../components/period/DateRangeFields';
import { usePagedPeriod, type PageKey } from '../../components/period/usePagedPeriod';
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

function SummaryCard({ label, value, color, loading }: { label: string; value: number; color: string; loading: boolean }) {
  return <StatCard label={label} value={formatWon(value)} color={color} className="cashbook-card" loading={loading} />;
}

async function readPage(key: PageKey): Promise<{ rows: CashBookRow[]; total: number }> {
  const params = { start_date: key.startDate, end_date: key.endDate };
  const [list, count] = await Promise.all([
    listCashBook({ ...params, limit: key.rowsPerPage, offset: key.page * key.rowsPerPage }),
    countCashBook(params),
  ]);
  return { rows: sortOldestFirst(Array.isArray(list) ? list : [], 'transaction_date'), total: countOf(count) };
}

async function readSummary(range: DateRange): Promise<CashSummary> {
  return cashSummaryOf(await cashBookSummary({ start_date: range.startDate, end_date: range.endDate }));
}

const NO_PAGE = { rows: [] as CashBookRow[], total: 0 };

export default function CashBookPage() {
  // Paging stays on the period last asked for while the fields are edited.
  const paged = usePagedPeriod({
    startKey: 'cashbook_startDate',
    endKey: 'cashbook_endDate',
    firstRowsPerPage: CASH_BOOK_ROWS_PER_PAGE,
    readPage,
    empty: NO_PAGE,
    failureText: '현금출납부 로드 실패:',
  });
  const { page, rowsPerPage, listing, changePage, changeRowsPerPage } = paged;
  const { startDate, endDate, setStartDate, setEndDate, asked } = paged.period;
  const { notify, notice } = useNotice({ autoHideMs: 4000 });
  const totals = useLoad(asked, readSummary, EMPTY_CASH_SUMMARY, '현금 요약 로드 실패:');
  const { rows, total } = listing.data;
  const summary = totals.data;
  // The period of the rows on screen, which the print names.
  const listed = { start: listing.key?.startDate ?? '', end: listing.key?.endDate ?? '' };

  // Asking again for the period on screen loads its totals again too.
  const search = () => {
    const range = paged.search();
    if (range && sameKey<DateRange>(range, asked)) void totals.reload();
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
        <ExcelExportButton data={rows} columns={CASH_BOOK_EXPORT_COLUMNS} filename="현금출납부" loading={listing.loading} />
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
            onClick={search}
          >
            조회
          </Button>
        </Box>
      </Paper>

      <StatCardRow columns={4}>
        <SummaryCard label="총 수입" value={summary.total_income} color="success.main" loading={totals.loading} />
        <SummaryCard label="총 지출" value={summary.total_expense} color="error.main" loading={totals.loading} />
        <SummaryCard
          label="순변동"
          value={summary.net_change}
          color={summary.net_change >= 0 ? 'success.main' : 'error.main'}
          loading={totals.loading}
        />
        <SummaryCard label="현재 잔액" value={summary.current_balance} color="primary.main" loading={totals.loading} />
      </StatCardRow>

      <DataTable
        columns={CASH_BOOK_COLUMNS}
        data={rows}
        formatters={CASH_BOOK_FORMATTERS}
        loading={listing.loading}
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
