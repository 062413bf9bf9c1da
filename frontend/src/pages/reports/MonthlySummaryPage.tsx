import { useState } from 'react';
import Box from '@mui/material/Box';
import Card from '@mui/material/Card';
import CardContent from '@mui/material/CardContent';
import Divider from '@mui/material/Divider';
import FormControl from '@mui/material/FormControl';
import Grid from '@mui/material/Grid';
import InputLabel from '@mui/material/InputLabel';
import MenuItem from '@mui/material/MenuItem';
import Paper from '@mui/material/Paper';
import Select from '@mui/material/Select';
import Tooltip from '@mui/material/Tooltip';
import Typography from '@mui/material/Typography';
import { useOpeningPeriod } from '../../components/period/useOpeningPeriod';
import { StandingNotice } from '../../components/Notice';
import { errorDetail } from '../../lib/errors';
import { formatWon } from '../../lib/format';
import { useLoad } from '../../lib/useLoad';
import {
  MONTHLY_EXPORT_COLUMNS,
  loadMonths,
  monthlyExportName,
  monthlyExportRows,
  yearChoices,
  yearTotals,
  type MonthRecord,
} from './monthlySummary';
import {
  BLUE,
  BarLegend,
  GREEN,
  LIGHT_GREEN,
  LIGHT_RED,
  RED,
  ScreenTitle,
  SummaryButtons,
  TotalCard,
  barHeight,
  peakOf,
} from './summaryShared';

function Bar({ label, value, peak, color }: { label: string; value: number; peak: number; color: string }) {
  const height = barHeight(value, peak, 200, 5);
  return (
    <Tooltip title={`${label}: ${formatWon(value)}`}>
      <Box sx={{ width: '100%', maxWidth: 40, height, bgcolor: color, borderRadius: '3px 3px 0 0' }} />
    </Tooltip>
  );
}

function Line({ label, amount, color, bold }: { label: string; amount: number; color: string; bold?: boolean }) {
  return (
    <Box sx={{ display: 'flex', justifyContent: 'space-between', gap: 1 }}>
      <Typography variant="body2" color="text.secondary">
        {label}
      </Typography>
      <Typography variant="body2" sx={{ color, fontWeight: bold ? 'bold' : undefined }}>
        {formatWon(amount)}
      </Typography>
    </Box>
  );
}

const NO_MONTHS: MonthRecord[] = [];

export default function MonthlySummaryPage() {
  const [years, setYears] = useState<number[]>([]);
  // Not known until the data period has answered.
  const [year, setYear] = useState<number | undefined>(undefined);

  useOpeningPeriod((period) => {
    const recommended = Number(period.recommended_year) || new Date().getFullYear();
    setYears(yearChoices(recommended));
    setYear(recommended);
  });

  // Only the chosen year's months are shown, none while they load.
  const loaded = useLoad(year, loadMonths, NO_MONTHS, '월간 집계 조회 실패:');
  const { loading } = loaded;
  const months = loaded.data;
  const loadFailure = loaded.error ? `${year}년 월간 집계 조회 실패: ${errorDetail(loaded.error)}` : '';
  const totals = yearTotals(months);
  const peak = peakOf(months.flatMap((m) => [m.income, m.expense]));
  const shownYear = year ?? '';
  const positive = totals.balance >= 0;

  return (
    <Box>
      <ScreenTitle>📅 월간 집계</ScreenTitle>
      <Paper sx={{ p: 2, mb: 3, display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 2, flexWrap: 'wrap' }}>
        <FormControl size="small" sx={{ minWidth: 120 }}>
          <InputLabel id="monthly-year-label">연도</InputLabel>
          <Select
            labelId="monthly-year-label"
            label="연도"
            value={year ?? ''}
            onChange={(event) => setYear(Number(event.target.value))}
          >
            {years.map((y) => (
              <MenuItem key={y} value={y}>
                {y}년
              </MenuItem>
            ))}
          </Select>
        </FormControl>
        <SummaryButtons
          data={monthlyExportRows(months)}
          columns={MONTHLY_EXPORT_COLUMNS}
          filename={monthlyExportName(year ?? new Date().getFullYear())}
          loading={loading}
        />
      </Paper>
      <StandingNotice text={loadFailure} severity="error" />

      <Grid container spacing={3} sx={{ mb: 3 }}>
        <Grid size={{ xs: 12, md: 4 }}>
          <TotalCard title={`${shownYear}년 총 수입`} amount={totals.income} color={GREEN} background="#e8f5e9" loading={loading} />
        </Grid>
        <Grid size={{ xs: 12, md: 4 }}>
          <TotalCard title={`${shownYear}년 총 지출`} amount={totals.expense} color={RED} background="#ffebee" loading={loading} />
        </Grid>
        <Grid size={{ xs: 12, md: 4 }}>
          <TotalCard
            title={`${shownYear}년 순액`}
            amount={totals.balance}
            color={positive ? BLUE : RED}
            background={positive ? '#e3f2fd' : '#ffebee'}
            loading={loading}
          />
        </Grid>
      </Grid>

      <Paper sx={{ p: 3, mb: 3 }}>
        <Typography variant="h6" sx={{ fontWeight: 'bold', mb: 2 }}>
          월별 수입/지출 추이
        </Typography>
        <Box sx={{ display: 'flex', alignItems: 'flex-end', gap: 1, minHeight: 420 }}>
          {months.map((m) => (
            <Box
              key={m.month}
              data-month={m.month}
              sx={{ flex: 1, display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'flex-end', gap: '2px' }}
            >
              <Bar label="수입" value={m.income} peak={peak} color={LIGHT_GREEN} />
              <Bar label="지출" value={m.expense} peak={peak} color={LIGHT_RED} />
              <Typography variant="caption" sx={{ mt: 0.5 }}>
                {m.month}월
              </Typography>
            </Box>
          ))}
        </Box>
        <BarLegend />
      </Paper>

      <Typography variant="h6" sx={{ fontWeight: 'bold', mb: 2 }}>
        월별 상세
      </Typography>
      <Grid container spacing={2}>
        {months.map((m) => {
          const up = m.balance >= 0;
          return (
            <Grid key={m.month} size={{ xs: 12, sm: 6, md: 4, lg: 3 }}>
              <Card
                variant="outlined"
                data-month-card={m.month}
                sx={{ bgcolor: up ? '#f1f8f4' : '#fff5f5', borderColor: up ? '#a5d6a7' : '#ef9a9a' }}
              >
                <CardContent>
                  <Typography variant="subtitle1" sx={{ fontWeight: 'bold', mb: 1 }}>
                    {m.name}
                  </Typography>
                  <Line label="수입" amount={m.income} color={GREEN} />
                  <Line label="지출" amount={m.expense} color={RED} />
                  <Divider sx={{ my: 1 }} />
                  <Line label="순액" amount={m.balance} color={up ? BLUE : RED} bold />
                </CardContent>
              </Card>
            </Grid>
          );
        })}
      </Grid>
    </Box>
  );
}
