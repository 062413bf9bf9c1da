// 결산: the closing statement of a month, quarter, half-year or year, with
// its one-page print, the export of its transactions and a workbook import.
import { useState } from 'react';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import ButtonGroup from '@mui/material/ButtonGroup';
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
import OneLineText from '../../components/OneLineText';
import PrintButton from '../../components/print/PrintButton';
import ExcelExportButton from '../../components/excel/ExcelExportButton';
import ExcelImportDialog from '../../components/excel/ExcelImportDialog';
import { recommendedYear } from '../../components/period/recommendedYear';
import { useOpeningPeriod } from '../../components/period/useOpeningPeriod';
import { useNotice, useStandingNotice } from '../../components/Notice';
import { useCutSeriesNotice } from '../../components/useCutSeriesNotice';
import { importPlan } from '../../lib/writeSeries';
import { figureText } from '../../components/loadingTexts';
import { errorDetail } from '../../lib/errors';
import { normalizeDateRange, type DateRange } from '../../lib/dates';
import { useLoad } from '../../lib/useLoad';
import PrintFooter from './PrintFooter';
import SettlementPrint from './SettlementPrint';
import {
  EMPTY_SUMMARY,
  PERIOD_TYPES,
  SETTLEMENT_EXPORT_COLUMNS,
  countOf,
  formatWon,
  halfOfMonth,
  periodLabel,
  quarterOfMonth,
  settlementExportRows,
  settlementFigures,
  settlementPeriodRange,
  yearOptions,
  type AccountGroup,
  type PeriodType,
  type SettlementFigures,
} from './settlementData';
import { SETTLEMENT_IMPORT_COLUMNS, importNotice, importSettlementRows } from './settlementImport';
import type { SheetRow } from '../../components/excel/readSheetRows';
import { donationsOf } from '../../api/donations';
import { expensesOf } from '../../api/expenses';
import { openingBalance } from '../../api/reports';
import { withListedMemberCodes } from '../../components/excel/importLinks';

/** What the figures are loaded for: the chosen period's name and its days. */
interface SettlementKey extends DateRange {
  label: string;
}

async function readFigures(key: SettlementKey): Promise<SettlementFigures> {
  const params = { start_date: key.startDate, end_date: key.endDate };
  const [donations, expenses, opening] = await Promise.all([
    donationsOf(params),
    expensesOf(params),
    openingBalance(key.startDate),
  ]);
  return settlementFigures(donations, expenses, opening);
}

const EMPTY_FIGURES: SettlementFigures = {
  summary: EMPTY_SUMMARY,
  incomeGroups: [],
  expenseGroups: [],
  offerings: [],
  expenses: [],
};

// The four period buttons share a third of a wide window: each label stays on one line.
const PERIOD_BUTTON = { whiteSpace: 'nowrap', minWidth: 0, px: 1 } as const;

function SettlementStatCard(props: { label: string; value: number; color: string; loading: boolean }) {
  const { label, value, color, loading } = props;
  return (
    <Grid size={{ xs: 12, sm: 6, md: 3 }}>
      <Card variant="outlined" sx={{ bgcolor: '#f8fafc', height: '100%' }}>
        <CardContent sx={{ textAlign: 'center' }}>
          <Typography variant="caption" color="text.secondary">
            {label}
          </Typography>
          <OneLineText variant="h5" sx={{ fontWeight: 700, color: loading ? 'text.disabled' : color }}>
            {figureText(loading, formatWon(value))}
          </OneLineText>
        </CardContent>
      </Card>
    </Grid>
  );
}

/** How one side of the statement (수입 or 지출) is labelled and coloured. */
interface SettlementSide {
  label: string;
  subtotalLabel: string;
  color: string;
  background: string;
  subtotalBackground: string;
}

const INCOME_SIDE: SettlementSide = {
  label: '수입',
  subtotalLabel: '수입 소계',
  color: 'success.main',
  background: '#e8f5e9',
  subtotalBackground: '#f1f8f4',
};

const EXPENSE_SIDE: SettlementSide = {
  label: '지출',
  subtotalLabel: '지출 소계',
  color: 'error.main',
  background: '#ffebee',
  subtotalBackground: '#fff5f5',
};

/** One side's heading row, a row per account and its subtotal row. */
function SettlementSection(props: { side: SettlementSide; groups: AccountGroup[]; total: number; loading: boolean }) {
  const { side, groups, total, loading } = props;
  return (
    <>
      <TableRow>
        <TableCell colSpan={3} sx={{ fontWeight: 700, bgcolor: side.background }}>
          {side.label}
        </TableCell>
      </TableRow>
      {groups.map((group) => (
        <TableRow key={group.name}>
          <TableCell sx={{ pl: 4 }}>{group.name}</TableCell>
          <TableCell align="right">{group.count}건</TableCell>
          <TableCell align="right" sx={{ fontWeight: 700, color: side.color }}>
            {formatWon(group.amount)}
          </TableCell>
        </TableRow>
      ))}
      <TableRow sx={{ '& td': { bgcolor: side.subtotalBackground } }}>
        <TableCell sx={{ fontWeight: 700 }}>{side.subtotalLabel}</TableCell>
        <TableCell align="right">{figureText(loading, `${countOf(groups)}건`)}</TableCell>
        <TableCell align="right" sx={{ fontWeight: 700, color: side.color }}>
          {figureText(loading, formatWon(total))}
        </TableCell>
      </TableRow>
    </>
  );
}

export default function SettlementPage() {
  const now = new Date();
  const currentYear = now.getFullYear();
  const currentMonth = now.getMonth() + 1;
  const [periodType, setPeriodType] = useState<PeriodType>('yearly');
  const [year, setYear] = useState(currentYear);
  const [yearBase, setYearBase] = useState(currentYear);
  const [month, setMonth] = useState(currentMonth);
  const [quarter, setQuarter] = useState(quarterOfMonth(currentMonth));
  const [half, setHalf] = useState(halfOfMonth(currentMonth));
  const bar = useNotice();
  const { notify, notice } = bar;

  useOpeningPeriod((period) => {
    const chosen = recommendedYear(period);
    setYear(chosen);
    setYearBase(chosen);
  });

  // The chosen period's figures only, none while they load: the report, its print and export name that period.
  const chosen = settlementPeriodRange(periodType, year, month, quarter, half);
  const { startDate: start, endDate: end } = normalizeDateRange(chosen.start, chosen.end);
  const label = periodLabel(periodType, year, month, quarter, half);
  const loaded = useLoad(start && end ? { label, startDate: start, endDate: end } : null, readFigures, EMPTY_FIGURES, '결산 데이터 조회 실패:');
  const { loading, data: figures } = loaded;
  useStandingNotice(bar, loaded.error ? `결산 데이터 조회 실패: ${errorDetail(loaded.error)}` : '', 'error');
  useCutSeriesNotice(bar, 'settlement');

  const onUpload = async (rows: SheetRow[], file: string) => {
    const result = await importSettlementRows(importPlan('settlement', file), rows);
    const { text, severity } = importNotice(result);
    notify(text, severity);
    void loaded.reload();
  };

  const { summary, incomeGroups, expenseGroups } = figures;
  const closingColor = summary.closingBalance >= 0 ? 'primary.main' : 'error.main';

  return (
    <Box>
      <Typography variant="h4" sx={{ fontWeight: 700, mb: 2 }}>
        결산
      </Typography>

      <Paper sx={{ p: 2, mb: 2 }}>
        <Grid container spacing={2} sx={{ alignItems: 'center' }}>
          <Grid size={{ xs: 12, md: 4 }}>
            <ButtonGroup fullWidth>
              {PERIOD_TYPES.map((option) => (
                <Button
                  key={option.value}
                  variant={periodType === option.value ? 'contained' : 'outlined'}
                  onClick={() => setPeriodType(option.value)}
                  sx={PERIOD_BUTTON}
                >
                  {option.label}
                </Button>
              ))}
            </ButtonGroup>
          </Grid>
          <Grid>
            <FormControl size="small" sx={{ minWidth: 110 }}>
              <InputLabel id="settlement-year">연도</InputLabel>
              <Select labelId="settlement-year" label="연도" value={year} onChange={(e) => setYear(Number(e.target.value))}>
                {yearOptions(yearBase).map((y) => (
                  <MenuItem key={y} value={y}>
                    {y}년
                  </MenuItem>
                ))}
              </Select>
            </FormControl>
          </Grid>
          {periodType === 'monthly' && (
            <Grid>
              <FormControl size="small" sx={{ minWidth: 90 }}>
                <InputLabel id="settlement-month">월</InputLabel>
                <Select labelId="settlement-month" label="월" value={month} onChange={(e) => setMonth(Number(e.target.value))}>
                  {Array.from({ length: 12 }, (_, k) => k + 1).map((m) => (
                    <MenuItem key={m} value={m}>
                      {m}월
                    </MenuItem>
                  ))}
                </Select>
              </FormControl>
            </Grid>
          )}
          {periodType === 'quarterly' && (
            <Grid>
              <FormControl size="small" sx={{ minWidth: 100 }}>
                <InputLabel id="settlement-quarter">분기</InputLabel>
                <Select
                  labelId="settlement-quarter"
                  label="분기"
                  value={quarter}
                  onChange={(e) => setQuarter(Number(e.target.value))}
                >
                  {[1, 2, 3, 4].map((q) => (
                    <MenuItem key={q} value={q}>
                      {q}분기
                    </MenuItem>
                  ))}
                </Select>
              </FormControl>
            </Grid>
          )}
          {periodType === 'half-yearly' && (
            <Grid>
              <FormControl size="small" sx={{ minWidth: 110 }}>
                <InputLabel id="settlement-half">반기</InputLabel>
                <Select labelId="settlement-half" label="반기" value={half} onChange={(e) => setHalf(Number(e.target.value))}>
                  <MenuItem value={1}>상반기</MenuItem>
                  <MenuItem value={2}>하반기</MenuItem>
                </Select>
              </FormControl>
            </Grid>
          )}
          <Grid sx={{ ml: 'auto' }}>
            <Box sx={{ display: 'flex', flexWrap: 'wrap', gap: 1, justifyContent: 'flex-end' }}>
              <PrintButton
                title={`결산보고서_${start}_${end}`}
                disabled={loading}
                content={
                  <SettlementPrint
                    label={label}
                    start={start}
                    end={end}
                    summary={summary}
                    incomeGroups={incomeGroups}
                    expenseGroups={expenseGroups}
                  />
                }
              />
              <ExcelImportDialog onUpload={onUpload} acceptedColumns={SETTLEMENT_IMPORT_COLUMNS} />
              <ExcelExportButton
                data={settlementExportRows(figures.offerings, figures.expenses)}
                columns={SETTLEMENT_EXPORT_COLUMNS}
                completeRows={withListedMemberCodes}
                filename={`결산거래내역_${start}_${end}`}
                title="결산 거래내역"
                subtitle={`기간: ${start} ~ ${end}`}
                loading={loading}
              />
            </Box>
          </Grid>
        </Grid>
        <Typography variant="body2" color="text.secondary" sx={{ mt: 1.5 }}>
          결산 기간: {start} ~ {end}
        </Typography>
      </Paper>

      <Box className="print-root" data-print-title="결산 보고서">
        <Paper className="print-sheet" sx={{ p: 3 }}>
          <Typography variant="h5" align="center" sx={{ fontWeight: 700 }}>
            {label} 결산 보고서
          </Typography>
          <Typography variant="subtitle1" align="center" color="text.secondary" sx={{ mb: 2 }}>
            기간: {start} ~ {end}
          </Typography>

          <Box className="print-summary-row" sx={{ display: 'none' }}>
            <span>
              기초잔액: <strong>{formatWon(summary.openingBalance)}</strong>
            </span>
            <span>
              총 수입: <strong style={{ color: '#2E7D32' }}>{formatWon(summary.totalIncome)}</strong>
            </span>
            <span>
              총 지출: <strong style={{ color: '#C62828' }}>{formatWon(summary.totalExpense)}</strong>
            </span>
            <span>
              기말잔액: <strong>{formatWon(summary.closingBalance)}</strong>
            </span>
          </Box>

          <Grid container spacing={2} className="no-print" sx={{ mb: 2 }}>
            <SettlementStatCard label="기초잔액" value={summary.openingBalance} color="text.primary" loading={loading} />
            <SettlementStatCard label="총 수입" value={summary.totalIncome} color="success.main" loading={loading} />
            <SettlementStatCard label="총 지출" value={summary.totalExpense} color="error.main" loading={loading} />
            <SettlementStatCard label="기말잔액" value={summary.closingBalance} color={closingColor} loading={loading} />
          </Grid>

          <Divider sx={{ my: 2 }} />
          <Typography variant="h6" sx={{ fontWeight: 700, mb: 1 }}>
            계정별 상세 내역
          </Typography>

          <TableContainer>
            <Table size="small">
              <TableHead>
                <TableRow sx={{ bgcolor: '#f5f5f5' }}>
                  <TableCell sx={{ width: '50%', fontWeight: 700 }}>계정 과목</TableCell>
                  <TableCell align="right" sx={{ width: '20%', fontWeight: 700 }}>
                    건수
                  </TableCell>
                  <TableCell align="right" sx={{ width: '30%', fontWeight: 700 }}>
                    금액
                  </TableCell>
                </TableRow>
              </TableHead>
              <TableBody>
                <TableRow sx={{ '& td': { bgcolor: '#fafafa' } }}>
                  <TableCell sx={{ fontWeight: 700 }}>기초잔액</TableCell>
                  <TableCell align="right">-</TableCell>
                  <TableCell align="right" sx={{ fontWeight: 700 }}>
                    {figureText(loading, formatWon(summary.openingBalance))}
                  </TableCell>
                </TableRow>
                <SettlementSection side={INCOME_SIDE} groups={incomeGroups} total={summary.totalIncome} loading={loading} />
                <SettlementSection side={EXPENSE_SIDE} groups={expenseGroups} total={summary.totalExpense} loading={loading} />
                <TableRow sx={{ '& td': { bgcolor: '#e3f2fd' } }}>
                  <TableCell sx={{ fontWeight: 700, fontSize: '1.05rem' }}>기말잔액</TableCell>
                  <TableCell align="right">-</TableCell>
                  <TableCell align="right" sx={{ fontWeight: 700, fontSize: '1.05rem', color: closingColor }}>
                    {figureText(loading, formatWon(summary.closingBalance))}
                  </TableCell>
                </TableRow>
              </TableBody>
            </Table>
          </TableContainer>

          <Box className="print-signatures" sx={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 6, mt: 5 }}>
            <Box className="print-signature-line" sx={{ borderTop: '1px solid #222', pt: 1, textAlign: 'center' }}>
              재정 담당
            </Box>
            <Box className="print-signature-line" sx={{ borderTop: '1px solid #222', pt: 1, textAlign: 'center' }}>
              담임 목사
            </Box>
          </Box>

          <PrintFooter />
        </Paper>
      </Box>

      {notice}
    </Box>
  );
}
