import { useState } from 'react';
import Box from '@mui/material/Box';
import Grid from '@mui/material/Grid';
import Paper from '@mui/material/Paper';
import Tab from '@mui/material/Tab';
import Tabs from '@mui/material/Tabs';
import Typography from '@mui/material/Typography';
import DataTable, { type DataTableColumn } from '../../components/DataTable';
import { figureText, noRowsText } from '../../components/loadingTexts';
import { StandingNotice } from '../../components/Notice';
import { formatWon } from '../../lib/format';
import { ITEM_EXPORT_COLUMNS, itemExportName, itemGroups, itemTotals, ratioBarStyle, type ItemTab } from './itemSummary';
import {
  DateFields,
  GREEN,
  LIGHT_GREEN,
  LIGHT_RED,
  RED,
  ScreenTitle,
  SummaryButtons,
  usePeriodBooks,
} from './summaryShared';

const TABLE_COLUMNS: DataTableColumn[] = [
  { id: 'account_name', label: '항목명', breakWords: true },
  { id: 'count', label: '건수', align: 'right' },
  { id: 'amount', label: '금액', align: 'right' },
  { id: 'ratio', label: '비율', align: 'right' },
  { id: 'chart', label: '시각화', sortable: false },
];

function Figure({ label, value, color }: { label: string; value: string; color?: string }) {
  return (
    <Box>
      <Typography variant="body2" color="text.secondary">
        {label}
      </Typography>
      <Typography variant="h5" sx={{ fontWeight: 'bold', color }}>
        {value}
      </Typography>
    </Box>
  );
}

export default function ItemSummaryPage() {
  const { startDate, endDate, setStartDate, setEndDate, books, loading, loadFailure } = usePeriodBooks('항목별 집계 조회 실패:');
  const figure = (text: string) => figureText(loading, text);
  const [tab, setTab] = useState<ItemTab>('income');
  const income = tab === 'income';
  const groups = itemGroups(income ? books.donations : books.expenses);
  const totals = itemTotals(groups);
  const strong = income ? GREEN : RED;
  const light = income ? LIGHT_GREEN : LIGHT_RED;
  // The table's 시각화 cell draws from the ratio; the export leaves that column empty.
  const tableRows = groups.map((group) => ({ ...group, chart: group.ratio }));
  const formatters = {
    count: (value: number) => `${value}건`,
    amount: (value: number) => formatWon(value),
    ratio: (value: number) => `${value.toFixed(1)}%`,
    chart: (ratio: number) => (
      <Box sx={{ width: '100%', minWidth: 80 }}>
        <Box sx={{ height: 20, bgcolor: light, borderRadius: 1, ...ratioBarStyle(ratio, 20) }} />
      </Box>
    ),
  };

  return (
    <Box>
      <ScreenTitle>📈 항목별 집계</ScreenTitle>
      <DateFields startDate={startDate} endDate={endDate} onStart={setStartDate} onEnd={setEndDate} />
      <StandingNotice text={loadFailure} severity="error" />

      <Paper sx={{ mb: 3 }}>
        <Tabs value={tab} onChange={(_, next: ItemTab) => setTab(next)} variant="fullWidth">
          <Tab value="income" label="수입 항목" />
          <Tab value="expense" label="지출 항목" />
        </Tabs>
      </Paper>

      <Paper data-item-totals sx={{ p: 3, mb: 3, bgcolor: income ? '#e8f5e9' : '#ffebee' }}>
        <Grid container spacing={2}>
          <Grid size={{ xs: 12, sm: 4 }}>
            <Figure label="총 항목 수" value={figure(`${totals.accounts}개`)} />
          </Grid>
          <Grid size={{ xs: 12, sm: 4 }}>
            <Figure label="총 거래 건수" value={figure(`${totals.count}건`)} />
          </Grid>
          <Grid size={{ xs: 12, sm: 4 }}>
            <Figure label="총 금액" value={figure(formatWon(totals.amount))} color={loading ? 'text.disabled' : strong} />
          </Grid>
        </Grid>
      </Paper>

      <Paper sx={{ p: 2, mb: 3, maxHeight: 400, overflowY: 'auto' }}>
        <Typography variant="h6" sx={{ fontWeight: 'bold', mb: 2 }}>
          항목별 금액 비교
        </Typography>
        {groups.length === 0 ? (
          <Typography align="center" color="text.secondary">
            {noRowsText(loading)}
          </Typography>
        ) : (
          groups.map((group, index) => (
            <Box key={`${group.account_name ?? ''}-${index}`} sx={{ mb: 2 }}>
              <Box sx={{ display: 'flex', justifyContent: 'space-between', mb: 0.5, gap: 2 }}>
                <Typography variant="body2" sx={{ fontWeight: 'bold' }}>
                  {group.account_name}
                </Typography>
                <Typography variant="body2">
                  {formatWon(group.amount)} ({group.ratio.toFixed(1)}%)
                </Typography>
              </Box>
              <Box
                sx={{
                  height: 30,
                  bgcolor: light,
                  borderRadius: 1,
                  display: 'flex',
                  alignItems: 'center',
                  px: 1,
                  boxSizing: 'border-box',
                  ...ratioBarStyle(group.ratio, 50),
                }}
              >
                <Typography variant="caption" sx={{ color: '#fff', fontWeight: 'bold', whiteSpace: 'nowrap' }}>
                  {group.count}건
                </Typography>
              </Box>
            </Box>
          ))
        )}
      </Paper>

      <Box sx={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', mb: 2, gap: 2, flexWrap: 'wrap' }}>
        <Typography variant="h6" sx={{ fontWeight: 'bold' }}>
          상세 내역
        </Typography>
        <SummaryButtons data={groups} columns={ITEM_EXPORT_COLUMNS} filename={itemExportName(tab)} loading={loading} />
      </Box>
      <DataTable columns={TABLE_COLUMNS} data={tableRows} formatters={formatters} loading={loading} />
    </Box>
  );
}
