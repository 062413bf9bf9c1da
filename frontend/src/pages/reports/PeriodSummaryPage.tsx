import Box from '@mui/material/Box';
import Grid from '@mui/material/Grid';
import Paper from '@mui/material/Paper';
import Table from '@mui/material/Table';
import TableBody from '@mui/material/TableBody';
import TableCell from '@mui/material/TableCell';
import TableHead from '@mui/material/TableHead';
import TableRow from '@mui/material/TableRow';
import Typography from '@mui/material/Typography';
import DataTable, { type DataTableColumn } from '../../components/DataTable';
import { freeTextWrap } from '../../components/cellWrap';
import { figureText, noRowsText } from '../../components/loadingTexts';
import { StandingNotice } from '../../components/Notice';
import { formatWon } from '../../lib/format';
import { PERIOD_EXPORT_COLUMNS, periodSummary } from './periodSummary';
import {
  BLUE,
  DateFields,
  GREEN,
  RED,
  ScreenTitle,
  SummaryButtons,
  TotalCard,
  usePeriodBooks,
  type AccountGroup,
} from './summaryShared';

const TABLE_COLUMNS: DataTableColumn[] = [
  { id: 'date', label: '날짜', align: 'center' },
  { id: 'type', label: '구분', align: 'center' },
  { id: 'account', label: '관항목', breakWords: true },
  { id: 'description', label: '내역', breakWords: true },
  { id: 'amount', label: '금액', align: 'right' },
];

const FORMATTERS = {
  amount: (value: number) => formatWon(value),
  type: (value: string) => (
    <Typography component="span" variant="body2" sx={{ fontWeight: 'bold', color: value === '수입' ? GREEN : RED }}>
      {value}
    </Typography>
  ),
};

function GroupTable(props: { title: string; color: string; groups: readonly AccountGroup[]; loading: boolean }) {
  const { title, color, groups, loading } = props;
  return (
    <Paper sx={{ p: 2, height: '100%' }}>
      <Typography variant="h6" sx={{ color, fontWeight: 'bold', mb: 1 }}>
        {title}
      </Typography>
      <Table size="small">
        <TableHead>
          <TableRow>
            <TableCell sx={{ fontWeight: 'bold' }}>항목명</TableCell>
            <TableCell align="right" sx={{ fontWeight: 'bold' }}>
              건수
            </TableCell>
            <TableCell align="right" sx={{ fontWeight: 'bold' }}>
              금액
            </TableCell>
          </TableRow>
        </TableHead>
        <TableBody>
          {groups.length === 0 ? (
            <TableRow>
              <TableCell colSpan={3} align="center">
                {noRowsText(loading)}
              </TableCell>
            </TableRow>
          ) : (
            groups.map((group, index) => (
              <TableRow key={`${group.account_name ?? ''}-${index}`}>
                <TableCell sx={freeTextWrap(group.account_name)}>{group.account_name}</TableCell>
                <TableCell align="right">{group.count}건</TableCell>
                <TableCell align="right">{formatWon(group.amount)}</TableCell>
              </TableRow>
            ))
          )}
        </TableBody>
      </Table>
    </Paper>
  );
}

export default function PeriodSummaryPage() {
  const { startDate, endDate, setStartDate, setEndDate, books, loading, loadFailure } = usePeriodBooks('기간별 집계 조회 실패:');
  const summary = periodSummary(books);
  const figure = (text: string) => figureText(loading, text);
  const balanceColor = summary.balance >= 0 ? BLUE : RED;

  return (
    <Box>
      <ScreenTitle>📊 기간별 집계</ScreenTitle>
      <DateFields startDate={startDate} endDate={endDate} onStart={setStartDate} onEnd={setEndDate} />
      <StandingNotice text={loadFailure} severity="error" />

      <Grid container spacing={3} sx={{ mb: 3 }}>
        <Grid size={{ xs: 12, md: 4 }}>
          <TotalCard title="총 수입" amount={summary.totalIncome} color={GREEN} loading={loading} />
        </Grid>
        <Grid size={{ xs: 12, md: 4 }}>
          <TotalCard title="총 지출" amount={summary.totalExpense} color={RED} loading={loading} />
        </Grid>
        <Grid size={{ xs: 12, md: 4 }}>
          <TotalCard title="순 잔액" amount={summary.balance} color={balanceColor} loading={loading} />
        </Grid>
      </Grid>

      <Paper sx={{ p: 2, mb: 3 }}>
        <Typography variant="h6" sx={{ fontWeight: 'bold', mb: 1 }}>
          항목별 수입/지출 비교
        </Typography>
        <Table size="small">
          <TableHead>
            <TableRow>
              <TableCell sx={{ fontWeight: 'bold' }}>구분</TableCell>
              <TableCell align="center" sx={{ fontWeight: 'bold' }}>
                항목수
              </TableCell>
              <TableCell align="right" sx={{ fontWeight: 'bold' }}>
                합계
              </TableCell>
            </TableRow>
          </TableHead>
          <TableBody>
            <TableRow>
              <TableCell sx={{ color: GREEN, fontWeight: 'bold' }}>수입</TableCell>
              <TableCell align="center">{figure(`${summary.incomeGroups.length}개 항목`)}</TableCell>
              <TableCell align="right" sx={{ color: GREEN }}>
                {figure(formatWon(summary.totalIncome))}
              </TableCell>
            </TableRow>
            <TableRow>
              <TableCell sx={{ color: RED, fontWeight: 'bold' }}>지출</TableCell>
              <TableCell align="center">{figure(`${summary.expenseGroups.length}개 항목`)}</TableCell>
              <TableCell align="right" sx={{ color: RED }}>
                {figure(formatWon(summary.totalExpense))}
              </TableCell>
            </TableRow>
            <TableRow sx={{ bgcolor: '#f5f5f5' }}>
              <TableCell sx={{ fontWeight: 'bold' }}>차액</TableCell>
              <TableCell align="center">-</TableCell>
              <TableCell align="right" sx={{ fontWeight: 'bold', fontSize: '1.1rem', color: balanceColor }}>
                {figure(formatWon(summary.balance))}
              </TableCell>
            </TableRow>
          </TableBody>
        </Table>
      </Paper>

      <Grid container spacing={3} sx={{ mb: 3 }}>
        <Grid size={{ xs: 12, md: 6 }}>
          <GroupTable title="수입 항목" color={GREEN} groups={summary.incomeGroups} loading={loading} />
        </Grid>
        <Grid size={{ xs: 12, md: 6 }}>
          <GroupTable title="지출 항목" color={RED} groups={summary.expenseGroups} loading={loading} />
        </Grid>
      </Grid>

      <Box sx={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', mb: 2, gap: 2, flexWrap: 'wrap' }}>
        <Typography variant="h6" sx={{ fontWeight: 'bold' }}>
          전체 거래 내역
        </Typography>
        <SummaryButtons data={summary.transactions} columns={PERIOD_EXPORT_COLUMNS} filename="기간별_집계" loading={loading} />
      </Box>
      <DataTable columns={TABLE_COLUMNS} data={summary.transactions} formatters={FORMATTERS} loading={loading} />
    </Box>
  );
}
