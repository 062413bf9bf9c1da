// 보고서: the period report of a chosen range (by default one fiscal year)
// with its months, accounts and chart; printed as a paged A4 list and
// exported as a workbook.
import { useState } from 'react';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Card from '@mui/material/Card';
import CardContent from '@mui/material/CardContent';
import Divider from '@mui/material/Divider';
import FormControl from '@mui/material/FormControl';
import Grid from '@mui/material/Grid';
import InputLabel from '@mui/material/InputLabel';
import MenuItem from '@mui/material/MenuItem';
import Paper from '@mui/material/Paper';
import Select from '@mui/material/Select';
import Table from '@mui/material/Table';
import TableBody from '@mui/material/TableBody';
import TableCell from '@mui/material/TableCell';
import TableContainer from '@mui/material/TableContainer';
import TableHead from '@mui/material/TableHead';
import TableRow from '@mui/material/TableRow';
import Typography from '@mui/material/Typography';
import { Bar, BarChart, CartesianGrid, Legend, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import A4PrintDocument from '../../components/print/A4PrintDocument';
import PrintButton from '../../components/print/PrintButton';
import ExcelExportButton from '../../components/excel/ExcelExportButton';
import DateRangeFields from '../../components/period/DateRangeFields';
import OneLineText from '../../components/OneLineText';
import { freeTextWrap } from '../../components/cellWrap';
import { rangeToLoad } from '../../components/period/rangeToLoad';
import { recommendedYear } from '../../components/period/recommendedYear';
import { useOpeningPeriod } from '../../components/period/useOpeningPeriod';
import { figureText, noRowsText } from '../../components/loadingTexts';
import { StandingNotice } from '../../components/Notice';
import { errorDetail } from '../../lib/errors';
import { useLoad } from '../../lib/useLoad';
import type { DateRange } from '../../lib/dates';
import { normalizeDateRange } from '../../lib/dates';
import { formatNumber } from '../../lib/format';
import PrintFooter from './PrintFooter';
import {
  EMPTY_REPORT,
  REPORT_EXPORT_COLUMNS,
  REPORT_PRINT_COLUMNS,
  formatWon,
  listedAccounts,
  monthLabel,
  monthsOf,
  overlayReport,
  printMoney,
  recordCount,
  reportExportRows,
  reportPrintRows,
  reportYears,
} from './financialReportData';
import { fetchPeriodReport, type PeriodAccountRow, type PeriodReport } from '../../api/reports';

const INCOME = '#2E7D32';
const EXPENSE = '#C62828';

function ReportStatCard(props: { label: string; value: unknown; color?: string; loading: boolean }) {
  const { label, value, color = 'text.primary', loading } = props;
  return (
    <Grid size={{ xs: 6, md: 3 }}>
      <Card variant="outlined" sx={{ bgcolor: '#f8fafc', height: '100%' }}>
        <CardContent sx={{ textAlign: 'center' }}>
          <Typography variant="body2" color="text.secondary">
            {label}
          </Typography>
          <OneLineText sx={{ fontWeight: 700, color: loading ? 'text.disabled' : color, fontSize: { xs: '1rem', md: '1.1rem' } }}>
            {figureText(loading, typeof value === 'number' ? formatWon(value) : String(value))}
          </OneLineText>
        </CardContent>
      </Card>
    </Grid>
  );
}

function AccountTable(props: { caption: string; color: string; header: string; rows: PeriodAccountRow[]; loading: boolean }) {
  const { caption, color, header, rows, loading } = props;
  return (
    <Box sx={{ flex: '1 1 0', minWidth: 0 }}>
      <Typography sx={{ fontWeight: 700, color, mb: 0.5 }}>{caption}</Typography>
      <TableContainer>
        <Table size="small">
          <TableHead>
            <TableRow sx={{ bgcolor: header, '& th': { fontWeight: 700, whiteSpace: 'nowrap' } }}>
              <TableCell>계정</TableCell>
              <TableCell align="right">금액</TableCell>
              <TableCell align="right">건수</TableCell>
            </TableRow>
          </TableHead>
          <TableBody>
            {rows.length === 0 ? (
              <TableRow>
                <TableCell colSpan={3} align="center">
                  {noRowsText(loading, '자료 없음')}
                </TableCell>
              </TableRow>
            ) : (
              rows.map((row, k) => (
                <TableRow key={`${row.account_code ?? ''}-${k}`}>
                  <TableCell sx={freeTextWrap(row.account_name)}>{row.account_name}</TableCell>
                  <TableCell align="right" sx={{ fontWeight: 600, color, whiteSpace: 'nowrap' }}>
                    {formatWon(row.amount)}
                  </TableCell>
                  <TableCell align="right" sx={{ whiteSpace: 'nowrap' }}>
                    {row.count}건
                  </TableCell>
                </TableRow>
              ))
            )}
          </TableBody>
        </Table>
      </TableContainer>
    </Box>
  );
}

async function readReport(range: DateRange): Promise<PeriodReport> {
  return overlayReport(await fetchPeriodReport({ start_date: range.startDate, end_date: range.endDate }));
}

export default function FinancialReportPage() {
  const thisYear = new Date().getFullYear();
  const [selectedYear, setSelectedYear] = useState(thisYear);
  const [baseYear, setBaseYear] = useState(thisYear);
  const [startDate, setStartDate] = useState(`${thisYear}-01-01`);
  const [endDate, setEndDate] = useState(`${thisYear}-12-31`);

  useOpeningPeriod((period) => {
    const year = recommendedYear(period);
    setSelectedYear(year);
    setBaseYear(year);
    setStartDate(`${year}-01-01`);
    setEndDate(`${year}-12-31`);
  });

  // Every change of a date to a complete day loads at once; only that period's report is shown.
  const loaded = useLoad(rangeToLoad(startDate, endDate), readReport, EMPTY_REPORT, '보고서 자료 조회 실패:');
  const { loading, data: report } = loaded;
  const error = loaded.error ? `보고서 자료 조회 실패: ${errorDetail(loaded.error)}` : '';

  const pickYear = (year: number) => {
    setSelectedYear(year);
    setStartDate(`${year}-01-01`);
    setEndDate(`${year}-12-31`);
  };

  // The fields keep the days as typed; titles name them in order, as they are loaded.
  const period = normalizeDateRange(startDate, endDate);
  const months = monthsOf(report);
  const incomeAccounts = listedAccounts(report, 'income');
  const expenseAccounts = listedAccounts(report, 'expense');
  const count = recordCount(report);
  const chartData = months.map((m) => ({ label: monthLabel(m), 수입: m.income ?? 0, 지출: m.expense ?? 0 }));

  const printDocument = (
    <A4PrintDocument
      title="재정보고서"
      subtitle={`기간: ${period.startDate} ~ ${period.endDate}`}
      pageRows={24}
      columns={REPORT_PRINT_COLUMNS}
      data={reportPrintRows(report)}
      formatters={{ income: printMoney, expense: printMoney, balance: printMoney }}
      summary={
        <Box sx={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 1 }}>
          <span>
            총 수입: <strong>{formatWon(report.total_income)}</strong>
          </span>
          <span>
            총 지출: <strong>{formatWon(report.total_expense)}</strong>
          </span>
          <span>
            잔액: <strong>{formatWon(report.balance)}</strong>
          </span>
          <span>
            건수: <strong>{count}건</strong>
          </span>
        </Box>
      }
    />
  );

  return (
    <Box>
      <Typography variant="h4" sx={{ fontWeight: 700, mb: 2 }}>
        보고서
      </Typography>

      <Paper sx={{ p: 2, mb: 2 }}>
        <Box sx={{ display: 'flex', flexWrap: 'wrap', gap: 2, alignItems: 'center' }}>
          <FormControl size="small" sx={{ width: 120 }}>
            <InputLabel id="report-year">연도</InputLabel>
            <Select labelId="report-year" label="연도" value={selectedYear} onChange={(e) => pickYear(Number(e.target.value))}>
              {reportYears(baseYear).map((year) => (
                <MenuItem key={year} value={year}>
                  {year}년
                </MenuItem>
              ))}
            </Select>
          </FormControl>
          <DateRangeFields
            startDate={startDate}
            endDate={endDate}
            onStart={setStartDate}
            onEnd={setEndDate}
            sx={{ width: 180 }}
          />
          <Box sx={{ display: 'flex', flexWrap: 'wrap', gap: 1, ml: 'auto' }}>
            <Button variant="contained" disabled={loading} onClick={() => void loaded.reload()}>
              조회
            </Button>
            <PrintButton title={`재정보고서_${period.startDate}_${period.endDate}`} disabled={loading} content={printDocument} />
            <ExcelExportButton
              data={reportExportRows(report)}
              columns={REPORT_EXPORT_COLUMNS}
              filename={`재정보고서_${period.startDate}_${period.endDate}`}
              title="재정보고서"
              subtitle={`기간: ${period.startDate} ~ ${period.endDate}`}
              loading={loading}
            />
          </Box>
        </Box>
        <Typography variant="body2" color="text.secondary" sx={{ mt: 1 }}>
          보고서 기간: {period.startDate} ~ {period.endDate}
        </Typography>
      </Paper>

      <StandingNotice text={error} severity="error" />

      <Box className="print-root" data-print-title="재정 보고서">
        <Box className="print-hidden" sx={{ display: 'none' }}>
          <Typography sx={{ fontWeight: 700 }}>재정 보고서</Typography>
          <Typography>기간: {[startDate, endDate].join(' ~ ')}</Typography>
        </Box>
        <Paper className="print-sheet" sx={{ p: 2 }}>
          <Grid container spacing={2} sx={{ mb: 2 }}>
            <ReportStatCard label="총 수입" value={report.total_income} color="success.main" loading={loading} />
            <ReportStatCard label="총 지출" value={report.total_expense} color="error.main" loading={loading} />
            <ReportStatCard
              label="잔 액"
              value={report.balance}
              color={Number(report.balance) >= 0 ? 'primary.main' : 'error.main'}
              loading={loading}
            />
            <ReportStatCard label="거래 건수" value={`${count}건`} loading={loading} />
          </Grid>
          <Divider sx={{ mb: 2 }} />
          {/* The month table needs its four columns whole: beside the account tables only in very wide windows. */}
          <Grid container spacing={2}>
            <Grid size={{ xs: 12, xl: 5 }}>
              <Typography variant="h6" sx={{ fontWeight: 700, mb: 1 }}>
                월별 집계
              </Typography>
              <TableContainer>
                <Table size="small">
                  <TableHead>
                    <TableRow sx={{ bgcolor: '#f5f5f5', '& th': { fontWeight: 700 } }}>
                      <TableCell>월</TableCell>
                      <TableCell align="right" sx={{ color: INCOME }}>
                        수입
                      </TableCell>
                      <TableCell align="right" sx={{ color: EXPENSE }}>
                        지출
                      </TableCell>
                      <TableCell align="right">잔액</TableCell>
                    </TableRow>
                  </TableHead>
                  <TableBody>
                    {months.length === 0 ? (
                      <TableRow>
                        <TableCell colSpan={4} align="center">
                          {noRowsText(loading, '자료 없음')}
                        </TableCell>
                      </TableRow>
                    ) : (
                      <>
                        {months.map((m, k) => (
                          <TableRow key={m.name ?? k}>
                            <TableCell>{monthLabel(m)}</TableCell>
                            <TableCell align="right" sx={{ color: INCOME }}>
                              {formatWon(m.income)}
                            </TableCell>
                            <TableCell align="right" sx={{ color: EXPENSE }}>
                              {formatWon(m.expense)}
                            </TableCell>
                            <TableCell align="right">{formatWon(m.balance)}</TableCell>
                          </TableRow>
                        ))}
                        <TableRow sx={{ bgcolor: '#fafafa', '& td': { fontWeight: 700 } }}>
                          <TableCell>합 계</TableCell>
                          <TableCell align="right">{formatWon(report.total_income)}</TableCell>
                          <TableCell align="right">{formatWon(report.total_expense)}</TableCell>
                          <TableCell align="right">{formatWon(report.balance)}</TableCell>
                        </TableRow>
                      </>
                    )}
                  </TableBody>
                </Table>
              </TableContainer>
            </Grid>
            <Grid size={{ xs: 12, xl: 7 }}>
              <Typography variant="h6" sx={{ fontWeight: 700, mb: 1 }}>
                계정별 집계
              </Typography>
              <Box sx={{ display: 'flex', gap: 2 }}>
                <AccountTable caption="수입" color={INCOME} header="#e8f5e9" rows={incomeAccounts} loading={loading} />
                <AccountTable caption="지출" color={EXPENSE} header="#ffebee" rows={expenseAccounts} loading={loading} />
              </Box>
            </Grid>
          </Grid>
        </Paper>
        <Box className="no-print-charts">
          <Divider sx={{ my: 2 }} />
          <Typography variant="h6" sx={{ fontWeight: 700, mb: 1 }}>
            월별 수입/지출 추이
          </Typography>
          <Box sx={{ width: '100%', height: 260 }}>
            <ResponsiveContainer width="100%" height={260}>
              <BarChart data={chartData} margin={{ top: 5, right: 20, left: 20, bottom: 5 }}>
                <CartesianGrid strokeDasharray="3 3" />
                <XAxis dataKey="label" />
                <YAxis width="auto" tickFormatter={(value: number) => formatNumber(value)} />
                <Tooltip formatter={(value) => formatWon(Number(value))} />
                <Legend />
                <Bar dataKey="수입" fill={INCOME} />
                <Bar dataKey="지출" fill={EXPENSE} />
              </BarChart>
            </ResponsiveContainer>
          </Box>
        </Box>
        <PrintFooter />
      </Box>
    </Box>
  );
}
