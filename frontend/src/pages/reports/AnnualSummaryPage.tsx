import Box from '@mui/material/Box';
import Card from '@mui/material/Card';
import CardContent from '@mui/material/CardContent';
import Divider from '@mui/material/Divider';
import Grid from '@mui/material/Grid';
import Paper from '@mui/material/Paper';
import Table from '@mui/material/Table';
import TableBody from '@mui/material/TableBody';
import TableCell from '@mui/material/TableCell';
import TableHead from '@mui/material/TableHead';
import TableRow from '@mui/material/TableRow';
import Tooltip from '@mui/material/Tooltip';
import Typography from '@mui/material/Typography';
import OneLineText from '../../components/OneLineText';
import { LOADING_FIGURE, noRowsText } from '../../components/loadingTexts';
import { formatWon } from '../../lib/format';
import { useLoad } from '../../lib/useLoad';
import {
  ANNUAL_EXPORT_COLUMNS,
  ANNUAL_EXPORT_NAME,
  annualExportRows,
  annualYears,
  changeText,
  loadYears,
  millions,
  type YearRecord,
} from './annualSummary';
import {
  BLUE,
  BarLegend,
  GREEN,
  LIGHT_GREEN,
  LIGHT_RED,
  RED,
  ScreenTitle,
  SummaryButtons,
  barHeight,
  peakOf,
} from './summaryShared';

function Bar({ label, value, peak, color }: { label: string; value: number; peak: number; color: string }) {
  const height = barHeight(value, peak, 250, 10);
  return (
    <Tooltip title={`${label}: ${formatWon(value)}`}>
      <Box
        sx={{
          width: '100%',
          maxWidth: 60,
          height,
          bgcolor: color,
          borderRadius: '3px 3px 0 0',
          display: 'flex',
          alignItems: 'flex-start',
          justifyContent: 'center',
          overflow: 'hidden',
        }}
      >
        {height > 0 && (
          <Typography variant="caption" sx={{ color: '#fff', fontWeight: 'bold', fontSize: 11 }}>
            {millions(value)}
          </Typography>
        )}
      </Box>
    </Tooltip>
  );
}

// A year card's figures keep to one line of a fixed height, drawn smaller
// when too wide, so a card is as high before they come as after.
const FIGURE_LINE = { fontWeight: 'bold', lineHeight: '1.5rem' } as const;
const BALANCE_LINE = { fontWeight: 'bold', lineHeight: '2rem' } as const;

/**
 * One line of a year card: label, amount and count, and the change for later
 * years; the loading words while the year's figures have not come.
 */
function FigureLine({
  label,
  amount,
  count,
  change,
  color,
  goodWhenUp,
}: {
  label: string;
  amount: number | null;
  count: number;
  change: ReturnType<typeof changeText> | null;
  color: string;
  goodWhenUp: boolean;
}) {
  if (amount === null) {
    return (
      <Box sx={{ mb: 1 }}>
        <Typography variant="body2" color="text.secondary">
          {label}
        </Typography>
        <OneLineText variant="body1" sx={{ ...FIGURE_LINE, color: 'text.disabled' }}>
          {LOADING_FIGURE}
        </OneLineText>
      </Box>
    );
  }
  return (
    <Box sx={{ mb: 1 }}>
      <Typography variant="body2" color="text.secondary">
        {label}
      </Typography>
      <OneLineText variant="body1" sx={{ ...FIGURE_LINE, color }}>
        {formatWon(amount)}{' '}
        <Typography component="span" variant="body2" color="text.secondary">
          {count}건
        </Typography>
        {change && (
          <Typography component="span" variant="body2" sx={{ ml: 0.5, color: change.up === goodWhenUp ? GREEN : RED }}>
            ({change.text}%)
          </Typography>
        )}
      </OneLineText>
    </Box>
  );
}

const NO_YEARS: YearRecord[] = [];

const readYears = (thisYear: number) => loadYears(annualYears(thisYear));

/** One year's card: its figures, or while they have not come, its place with the loading words. */
function YearCard({ year, record, last }: { year: number; record: YearRecord | null; last: YearRecord | null }) {
  const up = (record?.balance ?? 0) >= 0;
  return (
    <Card
      variant="outlined"
      data-year-card={year}
      aria-busy={record === null}
      sx={{
        bgcolor: up ? '#f1f8f4' : '#fff5f5',
        borderColor: up ? '#a5d6a7' : '#ef9a9a',
        transition: 'transform 0.2s, box-shadow 0.2s',
        '&:hover': { transform: 'translateY(-4px)', boxShadow: 3 },
      }}
    >
      <CardContent>
        <Typography variant="h6" sx={{ fontWeight: 'bold', mb: 1 }}>
          {year}년
        </Typography>
        <FigureLine
          label="수입"
          amount={record?.income ?? null}
          count={record?.incomeCount ?? 0}
          change={record && last ? changeText(record.income, last.income) : null}
          color={GREEN}
          goodWhenUp
        />
        <FigureLine
          label="지출"
          amount={record?.expense ?? null}
          count={record?.expenseCount ?? 0}
          change={record && last ? changeText(record.expense, last.expense) : null}
          color={RED}
          goodWhenUp={false}
        />
        <Divider sx={{ my: 1 }} />
        <Typography variant="body2" color="text.secondary">
          순액
        </Typography>
        <OneLineText variant="h6" sx={{ ...BALANCE_LINE, color: record === null ? 'text.disabled' : up ? BLUE : RED }}>
          {record === null ? LOADING_FIGURE : formatWon(record.balance)}
        </OneLineText>
      </CardContent>
    </Card>
  );
}

export default function AnnualSummaryPage() {
  const thisYear = new Date().getFullYear();
  const loaded = useLoad(thisYear, readYears, NO_YEARS, '연간 집계 조회 실패:');
  const records = loaded.data;
  // The years' cards stand in their places while their figures load, so the chart and the table never drop when they come.
  const cards =
    loaded.loading && records.length === 0
      ? annualYears(thisYear).map((year) => ({ year, record: null, last: null }))
      : records.map((record, index) => ({ year: record.year, record, last: index > 0 ? records[index - 1] : null }));

  const peak = peakOf(records.flatMap((r) => [r.income, r.expense]));

  return (
    <Box>
      <Box sx={{ display: 'flex', justifyContent: 'space-between', alignItems: 'flex-start', gap: 2, flexWrap: 'wrap' }}>
        <ScreenTitle>📊 연간 집계</ScreenTitle>
        <SummaryButtons data={annualExportRows(records)} columns={ANNUAL_EXPORT_COLUMNS} filename={ANNUAL_EXPORT_NAME} loading={loaded.loading} />
      </Box>

      <Grid container spacing={3} sx={{ mb: 3 }}>
        {cards.map(({ year, record, last }) => (
          <Grid key={year} size={{ xs: 12, sm: 6, md: 4 }}>
            <YearCard year={year} record={record} last={last} />
          </Grid>
        ))}
      </Grid>

      <Paper sx={{ p: 3, mb: 3 }}>
        <Typography variant="h6" sx={{ fontWeight: 'bold', mb: 2 }}>
          연도별 수입/지출 추이
        </Typography>
        <Box sx={{ display: 'flex', alignItems: 'flex-end', justifyContent: 'space-around', gap: 2, minHeight: 290 }}>
          {records.map((r) => (
            <Box key={r.year} data-year={r.year} sx={{ flex: 1, display: 'flex', flexDirection: 'column', alignItems: 'center' }}>
              <Box sx={{ display: 'flex', alignItems: 'flex-end', justifyContent: 'center', gap: '4px', width: '100%' }}>
                <Bar label="수입" value={r.income} peak={peak} color={LIGHT_GREEN} />
                <Bar label="지출" value={r.expense} peak={peak} color={LIGHT_RED} />
              </Box>
              <Typography variant="body2" sx={{ mt: 1, fontWeight: 'bold' }}>
                {r.year}
              </Typography>
            </Box>
          ))}
        </Box>
        <BarLegend />
      </Paper>

      <Paper sx={{ p: 2 }}>
        <Typography variant="h6" sx={{ fontWeight: 'bold', mb: 1 }}>
          연도별 상세 비교
        </Typography>
        <Table size="small">
          <TableHead>
            <TableRow sx={{ bgcolor: '#f5f5f5' }}>
              <TableCell sx={{ fontWeight: 'bold' }}>연도</TableCell>
              <TableCell align="right" sx={{ fontWeight: 'bold' }}>
                수입
              </TableCell>
              <TableCell align="right" sx={{ fontWeight: 'bold' }}>
                지출
              </TableCell>
              <TableCell align="right" sx={{ fontWeight: 'bold' }}>
                순액
              </TableCell>
              <TableCell align="center" sx={{ fontWeight: 'bold' }}>
                건수 (수입/지출)
              </TableCell>
              <TableCell align="right" sx={{ fontWeight: 'bold' }}>
                전년 대비
              </TableCell>
            </TableRow>
          </TableHead>
          <TableBody>
            {records.length === 0 ? (
              <TableRow>
                <TableCell colSpan={6} align="center">
                  {noRowsText(loaded.loading)}
                </TableCell>
              </TableRow>
            ) : (
              records.map((r, index) => {
                const change = index > 0 ? changeText(r.balance, records[index - 1].balance) : null;
                return (
                  <TableRow key={r.year}>
                    <TableCell>{r.year}년</TableCell>
                    <TableCell align="right" sx={{ color: GREEN }}>
                      {formatWon(r.income)}
                    </TableCell>
                    <TableCell align="right" sx={{ color: RED }}>
                      {formatWon(r.expense)}
                    </TableCell>
                    <TableCell align="right" sx={{ fontWeight: 'bold', color: r.balance >= 0 ? BLUE : RED }}>
                      {formatWon(r.balance)}
                    </TableCell>
                    <TableCell align="center">
                      {r.incomeCount} / {r.expenseCount}
                    </TableCell>
                    <TableCell align="right" sx={{ color: change ? (change.up ? GREEN : RED) : undefined }}>
                      {change ? `${change.text}%` : '-'}
                    </TableCell>
                  </TableRow>
                );
              })
            )}
          </TableBody>
        </Table>
      </Paper>
    </Box>
  );
}
