// 예산 관리: the plans of one fiscal year against the actual offerings and
// expenses, edited in place and saved row by row or all at once.
import { useCallback, useEffect, useRef, useState } from 'react';
import Alert, { type AlertColor } from '@mui/material/Alert';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Card from '@mui/material/Card';
import CardContent from '@mui/material/CardContent';
import Chip from '@mui/material/Chip';
import CircularProgress from '@mui/material/CircularProgress';
import FormControl from '@mui/material/FormControl';
import Grid from '@mui/material/Grid';
import InputLabel from '@mui/material/InputLabel';
import LinearProgress from '@mui/material/LinearProgress';
import MenuItem from '@mui/material/MenuItem';
import Paper from '@mui/material/Paper';
import Select from '@mui/material/Select';
import Table from '@mui/material/Table';
import TableBody from '@mui/material/TableBody';
import TableCell from '@mui/material/TableCell';
import TableContainer from '@mui/material/TableContainer';
import TableHead from '@mui/material/TableHead';
import TableRow from '@mui/material/TableRow';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import RefreshIcon from '@mui/icons-material/Refresh';
import SaveIcon from '@mui/icons-material/Save';
import A4PrintDocument, { type A4Column } from '../../components/print/A4PrintDocument';
import PrintButton from '../../components/print/PrintButton';
import OneLineText from '../../components/OneLineText';
import { useOpeningPeriod } from '../../components/period/useOpeningPeriod';
import { errorDetail } from '../../lib/errors';
import {
  FILTER_LABELS,
  budgetPrintRows,
  budgetPrintSummary,
  changedRows,
  editsFromRows,
  filterRows,
  formatPercent,
  formatWon,
  parseBudgetYear,
  planNumber,
  typeLabel,
  varianceLabel,
  type BudgetEdits,
  type TypeFilter,
} from './budgetForm';
import { deleteBudget, fetchBudgets, saveBudget, type BudgetMonth, type BudgetRow, type BudgetSummary } from '../../api/budgets';

interface Message {
  severity: AlertColor;
  text: string;
}

// The year the UI started in: the screen opens on it until the data period says otherwise.
const START_YEAR = new Date().getFullYear();

const PRINT_COLUMNS: readonly A4Column[] = [
  { id: 'type', label: '구분', width: '10%' },
  { id: 'account_code', label: '코드', width: '13%' },
  { id: 'account_name', label: '항목', width: '24%' },
  { id: 'planned', label: '예산', align: 'right', width: '13%' },
  { id: 'actual', label: '실적', align: 'right', width: '13%' },
  { id: 'variance', label: '차이', align: 'right', width: '12%' },
  { id: 'rate', label: '집행률', align: 'right', width: '8%' },
  { id: 'notes', label: '비고', width: '17%' },
];

const PRINT_FORMATTERS = {
  planned: (v: unknown) => formatWon(v),
  actual: (v: unknown) => formatWon(v),
  variance: (v: unknown) => formatWon(v),
  rate: (v: unknown) => formatPercent(v),
};

// The row's 저장 and 삭제 stay at the right edge of the table while its other
// columns scroll sideways in a narrow window.
const ACTION_CELL = {
  position: 'sticky',
  right: 0,
  zIndex: 1,
  boxShadow: 'inset 1px 0 0 rgba(0, 0, 0, 0.12)',
} as const;

function BudgetStatCard(props: { title: string; value: unknown; note: string; color: string; format?: (v: unknown) => string }) {
  const { title, value, note, color, format = formatWon } = props;
  return (
    <Grid size={{ xs: 12, md: 3 }}>
      <Card variant="outlined" sx={{ height: '100%' }}>
        <CardContent>
          <Typography variant="body2" color="text.secondary">
            {title}
          </Typography>
          <OneLineText variant="h5" sx={{ fontWeight: 700, color, my: 0.5 }}>
            {format(value)}
          </OneLineText>
          <Typography variant="caption" color="text.secondary">
            {note}
          </Typography>
        </CardContent>
      </Card>
    </Grid>
  );
}

export default function BudgetPage() {
  const [selectedYear, setSelectedYear] = useState(START_YEAR);
  const [yearText, setYearText] = useState(String(START_YEAR));
  const [filter, setFilter] = useState<TypeFilter>('all');
  const [rows, setRows] = useState<BudgetRow[]>([]);
  const [summary, setSummary] = useState<BudgetSummary>({});
  const [monthly, setMonthly] = useState<BudgetMonth[]>([]);
  const [edits, setEdits] = useState<BudgetEdits>({});
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<Message | null>(null);
  const latest = useRef(0);

  const load = useCallback(async (year: number) => {
    const ticket = ++latest.current;
    setLoading(true);
    try {
      const data = await fetchBudgets(year);
      if (ticket !== latest.current) return;
      const loaded = Array.isArray(data?.rows) ? data.rows : [];
      setRows(loaded);
      setSummary(data?.summary && typeof data.summary === 'object' ? data.summary : {});
      setMonthly(Array.isArray(data?.monthly) ? data.monthly : []);
      setEdits(editsFromRows(loaded));
    } catch (error) {
      if (ticket === latest.current) {
        setMessage({ severity: 'error', text: errorDetail(error) || '예산 정보를 불러오지 못했습니다.' });
      }
    } finally {
      if (ticket === latest.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load(selectedYear);
  }, [selectedYear, load]);

  useOpeningPeriod((period) => {
    const recommended = Number(period?.recommended_year);
    if (!Number.isInteger(recommended) || recommended === 0) return;
    setSelectedYear((current) => {
      if (recommended !== current) setYearText(String(recommended));
      return recommended;
    });
  });

  const applyYear = () => {
    const year = parseBudgetYear(yearText);
    if (year === null) {
      setMessage({ severity: 'warning', text: '올바른 회계연도를 입력하십시오.' });
      return;
    }
    setSelectedYear(year);
  };

  const setEdit = (accountId: number, change: Partial<{ plan: string; notes: string }>) =>
    setEdits((current) => ({
      ...current,
      [accountId]: { plan: current[accountId]?.plan ?? '0', notes: current[accountId]?.notes ?? '', ...change },
    }));

  const changed = changedRows(rows, edits);

  const saveRow = async (row: BudgetRow) => {
    const edit = edits[row.account_id];
    const planned = planNumber(edit?.plan);
    if (planned < 0) {
      setMessage({ severity: 'warning', text: '예산 금액은 0원 이상이어야 합니다.' });
      return;
    }
    setSaving(true);
    try {
      await saveBudget({
        account_id: row.account_id,
        budget_year: selectedYear,
        planned_amount: planned,
        notes: edit?.notes ?? '',
      });
      setMessage({ severity: 'success', text: '예산을 저장했습니다.' });
      void load(selectedYear);
    } catch (error) {
      setMessage({ severity: 'error', text: errorDetail(error) || '예산 저장에 실패했습니다.' });
    } finally {
      setSaving(false);
    }
  };

  const saveAll = async () => {
    if (changed.length === 0) {
      setMessage({ severity: 'info', text: '저장할 변경 사항이 없습니다.' });
      return;
    }
    setSaving(true);
    try {
      await Promise.all(
        changed.map((row) =>
          saveBudget({
            account_id: row.account_id,
            budget_year: selectedYear,
            planned_amount: Math.max(0, planNumber(edits[row.account_id]?.plan)),
            notes: edits[row.account_id]?.notes ?? '',
          }),
        ),
      );
      setMessage({ severity: 'success', text: `${changed.length}개 예산을 저장했습니다.` });
      void load(selectedYear);
    } catch (error) {
      setMessage({ severity: 'error', text: errorDetail(error) || '전체 저장 중 오류가 발생했습니다.' });
    } finally {
      setSaving(false);
    }
  };

  const deleteRow = async (row: BudgetRow) => {
    if (row.budget_id === null || row.budget_id === undefined) return;
    setSaving(true);
    try {
      await deleteBudget(row.budget_id);
      setMessage({ severity: 'success', text: '예산을 삭제했습니다.' });
      void load(selectedYear);
    } catch (error) {
      setMessage({ severity: 'error', text: errorDetail(error) || '예산 삭제에 실패했습니다.' });
    } finally {
      setSaving(false);
    }
  };

  const shown = filterRows(rows, filter);
  const netBudget = Number(summary.net_budget ?? 0);
  const printed = budgetPrintSummary(rows, edits);

  const printDocument = (
    <A4PrintDocument
      title={`${selectedYear}년 예산관리`}
      subtitle={`구분: ${FILTER_LABELS[filter]} / 총 ${shown.length}개 항목`}
      pageRows={22}
      columns={PRINT_COLUMNS}
      data={budgetPrintRows(shown, edits)}
      formatters={PRINT_FORMATTERS}
      summary={
        <Box sx={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 1 }}>
          <span>
            수입 예산: <strong>{formatWon(printed.income_budget)}</strong>
          </span>
          <span>
            수입 실적: <strong>{formatWon(printed.income_actual)}</strong>
          </span>
          <span>
            지출 예산: <strong>{formatWon(printed.expense_budget)}</strong>
          </span>
          <span>
            지출 실적: <strong>{formatWon(printed.expense_actual)}</strong>
          </span>
        </Box>
      }
    />
  );

  return (
    <Box>
      <Box sx={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 2, mb: 2 }}>
        <Typography variant="h4" sx={{ fontWeight: 700, flexGrow: 1 }}>
          예산 관리
        </Typography>
        <Box sx={{ display: 'flex', alignItems: 'center', gap: 1 }}>
          <TextField
            label="회계연도"
            type="number"
            size="small"
            value={yearText}
            onChange={(e) => setYearText(e.target.value)}
            sx={{ width: 130 }}
          />
          <Button variant="outlined" startIcon={<RefreshIcon />} onClick={applyYear}>
            조회
          </Button>
          <PrintButton title={`${selectedYear}년 예산 관리`} content={printDocument} />
          <Button
            variant="contained"
            startIcon={<SaveIcon />}
            disabled={saving || changed.length === 0}
            onClick={() => void saveAll()}
          >
            전체 저장
          </Button>
        </Box>
      </Box>

      {message && (
        <Alert severity={message.severity} onClose={() => setMessage(null)} sx={{ mb: 2 }}>
          {message.text}
        </Alert>
      )}

      <Grid container spacing={2} sx={{ mb: 2 }}>
        <BudgetStatCard
          title="수입 예산"
          value={summary.income_budget}
          note={`실적 ${formatWon(summary.income_actual)} / ${formatPercent(summary.income_rate)}`}
          color="success.main"
        />
        <BudgetStatCard
          title="지출 예산"
          value={summary.expense_budget}
          note={`실적 ${formatWon(summary.expense_actual)} / ${formatPercent(summary.expense_rate)}`}
          color="error.main"
        />
        <BudgetStatCard
          title="예산 잔액"
          value={summary.net_budget}
          note={`실제 잔액 ${formatWon(summary.net_actual)}`}
          color={netBudget >= 0 ? 'primary.main' : 'error.main'}
        />
        <BudgetStatCard
          title="변경 항목"
          value={changed.length}
          format={(v) => `${v}개`}
          note={saving ? '저장 중' : '수정 후 전체 저장 가능'}
          color="secondary.main"
        />
      </Grid>

      <Paper sx={{ p: 2, mb: 2 }}>
        <Box sx={{ display: 'flex', alignItems: 'center', gap: 1, mb: 2 }}>
          <FormControl size="small" sx={{ width: 140 }}>
            <InputLabel id="budget-filter">구분</InputLabel>
            <Select
              labelId="budget-filter"
              label="구분"
              value={filter}
              onChange={(e) => setFilter(e.target.value as TypeFilter)}
            >
              <MenuItem value="all">전체</MenuItem>
              <MenuItem value="income">수입</MenuItem>
              <MenuItem value="expense">지출</MenuItem>
            </Select>
          </FormControl>
          <Button variant="outlined" startIcon={<RefreshIcon />} disabled={loading} onClick={() => void load(selectedYear)}>
            새로고침
          </Button>
        </Box>
        {loading ? (
          <Box sx={{ display: 'flex', justifyContent: 'center', py: 4 }}>
            <CircularProgress />
          </Box>
        ) : (
          <TableContainer>
            <Table size="small" sx={{ '& th, & td': { px: 1 } }}>
              <TableHead>
                <TableRow sx={{ bgcolor: '#f5f5f5' }}>
                  <TableCell>구분</TableCell>
                  <TableCell>코드</TableCell>
                  <TableCell>항목</TableCell>
                  <TableCell align="right">예산</TableCell>
                  <TableCell align="right">실적</TableCell>
                  <TableCell align="right">차이</TableCell>
                  <TableCell>집행률</TableCell>
                  <TableCell>비고</TableCell>
                  <TableCell align="center" sx={{ ...ACTION_CELL, bgcolor: '#f5f5f5' }}>
                    작업
                  </TableCell>
                </TableRow>
              </TableHead>
              <TableBody>
                {shown.map((row) => {
                  const income = row.account_type === 'income';
                  const variance = varianceLabel(row);
                  const rate = Number(row.execution_rate ?? 0) || 0;
                  return (
                    <TableRow key={row.account_id} data-account-id={row.account_id}>
                      <TableCell>
                        <Chip size="small" variant="outlined" color={income ? 'success' : 'error'} label={typeLabel(row)} />
                      </TableCell>
                      <TableCell>{row.account_code}</TableCell>
                      <TableCell sx={{ fontWeight: 600, minWidth: 120 }}>{row.account_name}</TableCell>
                      <TableCell align="right">
                        <TextField
                          type="number"
                          size="small"
                          value={edits[row.account_id]?.plan ?? ''}
                          onChange={(e) => setEdit(row.account_id, { plan: e.target.value })}
                          slotProps={{ htmlInput: { min: 0, step: 1000, style: { textAlign: 'right' }, 'aria-label': '예산' } }}
                          sx={{ minWidth: 150 }}
                        />
                      </TableCell>
                      <TableCell align="right" sx={{ whiteSpace: 'nowrap' }}>
                        {formatWon(row.actual_amount)}
                      </TableCell>
                      <TableCell align="right" sx={{ whiteSpace: 'nowrap' }}>
                        <Typography variant="body2" sx={{ fontWeight: 600, color: `${variance.color}.main` }}>
                          {formatWon(Math.abs(Number(row.variance ?? 0) || 0))}
                        </Typography>
                        <Typography variant="caption" color="text.secondary">
                          {variance.label}
                        </Typography>
                      </TableCell>
                      <TableCell sx={{ minWidth: 110 }}>
                        <LinearProgress
                          variant="determinate"
                          value={Math.min(Math.max(rate, 0), 100)}
                          color={income ? 'success' : 'error'}
                        />
                        <Typography variant="caption">{formatPercent(row.execution_rate)}</Typography>
                      </TableCell>
                      <TableCell>
                        <TextField
                          size="small"
                          fullWidth
                          value={edits[row.account_id]?.notes ?? ''}
                          onChange={(e) => setEdit(row.account_id, { notes: e.target.value })}
                          slotProps={{ htmlInput: { 'aria-label': '비고' } }}
                          sx={{ minWidth: 180 }}
                        />
                      </TableCell>
                      <TableCell align="center" sx={{ ...ACTION_CELL, bgcolor: 'background.paper' }}>
                        <Button size="small" variant="contained" disabled={saving} onClick={() => void saveRow(row)}>
                          저장
                        </Button>
                        <Button
                          size="small"
                          disabled={saving || row.budget_id === null || row.budget_id === undefined}
                          onClick={() => void deleteRow(row)}
                        >
                          삭제
                        </Button>
                      </TableCell>
                    </TableRow>
                  );
                })}
              </TableBody>
            </Table>
          </TableContainer>
        )}
      </Paper>

      <Paper sx={{ p: 2 }}>
        <Typography variant="h6" sx={{ fontWeight: 700, mb: 1 }}>
          월별 집행 현황
        </Typography>
        <TableContainer>
          <Table size="small">
            <TableHead>
              <TableRow sx={{ bgcolor: '#f5f5f5' }}>
                <TableCell>월</TableCell>
                <TableCell align="right">수입 예산</TableCell>
                <TableCell align="right">수입 실적</TableCell>
                <TableCell align="right">수입률</TableCell>
                <TableCell align="right">지출 예산</TableCell>
                <TableCell align="right">지출 실적</TableCell>
                <TableCell align="right">지출률</TableCell>
              </TableRow>
            </TableHead>
            <TableBody>
              {monthly.map((m) => (
                <TableRow key={m.month}>
                  <TableCell>{m.month}월</TableCell>
                  <TableCell align="right">{formatWon(m.income_planned)}</TableCell>
                  <TableCell align="right">{formatWon(m.income_actual)}</TableCell>
                  <TableCell align="right">{formatPercent(m.income_rate)}</TableCell>
                  <TableCell align="right">{formatWon(m.expense_planned)}</TableCell>
                  <TableCell align="right">{formatWon(m.expense_actual)}</TableCell>
                  <TableCell align="right">{formatPercent(m.expense_rate)}</TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        </TableContainer>
      </Paper>
    </Box>
  );
}
