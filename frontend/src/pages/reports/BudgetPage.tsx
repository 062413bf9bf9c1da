// 예산 관리: the plans of one fiscal year against the actual offerings and
// expenses, edited in place and saved row by row or all at once.
import { useCallback, useEffect, useRef, useState } from 'react';
import Alert, { type AlertColor } from '@mui/material/Alert';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import FormControl from '@mui/material/FormControl';
import Grid from '@mui/material/Grid';
import InputLabel from '@mui/material/InputLabel';
import MenuItem from '@mui/material/MenuItem';
import Paper from '@mui/material/Paper';
import Select from '@mui/material/Select';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import RefreshIcon from '@mui/icons-material/Refresh';
import SaveIcon from '@mui/icons-material/Save';
import PrintButton from '../../components/print/PrintButton';
import { useOpeningPeriod } from '../../components/period/useOpeningPeriod';
import { errorDetail } from '../../lib/errors';
import { useAction } from '../../lib/useAction';
import {
  changedRows,
  editsFromRows,
  filterRows,
  formatPercent,
  formatWon,
  parseBudgetYear,
  planNumber,
  type BudgetEdits,
  type TypeFilter,
} from './budgetForm';
import { deleteBudget, fetchBudgets, saveBudget, type BudgetMonth, type BudgetRow, type BudgetSummary } from '../../api/budgets';
import BudgetMonthlyTable from './BudgetMonthlyTable';
import BudgetPlanTable from './BudgetPlanTable';
import BudgetPrint from './BudgetPrint';
import BudgetStatCard from './BudgetStatCard';

interface Message {
  severity: AlertColor;
  text: string;
}

// The year the UI started in: the screen opens on it until the data period says otherwise.
const START_YEAR = new Date().getFullYear();

export default function BudgetPage() {
  const [selectedYear, setSelectedYear] = useState(START_YEAR);
  const [yearText, setYearText] = useState(String(START_YEAR));
  const [filter, setFilter] = useState<TypeFilter>('all');
  const [rows, setRows] = useState<BudgetRow[]>([]);
  const [summary, setSummary] = useState<BudgetSummary>({});
  const [monthly, setMonthly] = useState<BudgetMonth[]>([]);
  const [edits, setEdits] = useState<BudgetEdits>({});
  const [loading, setLoading] = useState(false);
  const { busy: saving, guard } = useAction();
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

  const saveRow = guard(async (row: BudgetRow) => {
    const edit = edits[row.account_id];
    const planned = planNumber(edit?.plan);
    if (planned < 0) {
      setMessage({ severity: 'warning', text: '예산 금액은 0원 이상이어야 합니다.' });
      return false;
    }
    try {
      await saveBudget({
        account_id: row.account_id,
        budget_year: selectedYear,
        planned_amount: planned,
        notes: edit?.notes ?? '',
      });
      setMessage({ severity: 'success', text: '예산을 저장했습니다.' });
      // The buttons stay off until the overview shows what was saved, so no press saves its edits again.
      await load(selectedYear);
    } catch (error) {
      setMessage({ severity: 'error', text: errorDetail(error) || '예산 저장에 실패했습니다.' });
    }
  });

  const saveAll = guard(async () => {
    if (changed.length === 0) {
      setMessage({ severity: 'info', text: '저장할 변경 사항이 없습니다.' });
      return false;
    }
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
      await load(selectedYear);
    } catch (error) {
      setMessage({ severity: 'error', text: errorDetail(error) || '전체 저장 중 오류가 발생했습니다.' });
    }
  });

  const deleteRow = guard(async (row: BudgetRow) => {
    if (row.budget_id === null || row.budget_id === undefined) return false;
    try {
      await deleteBudget(row.budget_id);
      // The row shows at once that its plan is gone, before the reload draws.
      const gone = row.budget_id;
      setRows((shown) => shown.map((other) => (other.budget_id === gone ? { ...other, budget_id: null } : other)));
      setMessage({ severity: 'success', text: '예산을 삭제했습니다.' });
      await load(selectedYear);
    } catch (error) {
      setMessage({ severity: 'error', text: errorDetail(error) || '예산 삭제에 실패했습니다.' });
    }
  });

  const shown = filterRows(rows, filter);
  const netBudget = Number(summary.net_budget ?? 0);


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
          <PrintButton title={`${selectedYear}년 예산 관리`} content={<BudgetPrint year={selectedYear} filter={filter} rows={rows} shown={shown} edits={edits} />} />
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
        <BudgetPlanTable
          rows={shown}
          edits={edits}
          loading={loading}
          saving={saving}
          onEdit={setEdit}
          onSave={(row) => void saveRow(row)}
          onDelete={(row) => void deleteRow(row)}
        />
      </Paper>

      <BudgetMonthlyTable monthly={monthly} />
    </Box>
  );
}
