// 예산 관리: the plans of one fiscal year against the actual offerings and
// expenses, edited in place and saved row by row or all at once.
import { useLayoutEffect, useRef, useState } from 'react';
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
import { useNotice, useStandingNotice } from '../../components/Notice';
import { useCutSeriesNotice } from '../../components/useCutSeriesNotice';
import PrintButton from '../../components/print/PrintButton';
import { useOpeningPeriod } from '../../components/period/useOpeningPeriod';
import { errorDetail } from '../../lib/errors';
import { useAction } from '../../lib/useAction';
import { useLoad } from '../../lib/useLoad';
import { runWriteSeries } from '../../lib/writeSeries';
import {
  changedRows,
  editsAfterReload,
  editsFromRows,
  filterRows,
  formatPercent,
  formatWon,
  NEGATIVE_PLAN,
  parseBudgetYear,
  planSaves,
  type BudgetEdits,
  type TypeFilter,
} from './budgetForm';
import { deleteBudget, fetchBudgets, saveBudget, type BudgetMonth, type BudgetRow, type BudgetSummary } from '../../api/budgets';
import BudgetMonthlyTable from './BudgetMonthlyTable';
import BudgetPlanTable from './BudgetPlanTable';
import BudgetPrint from './BudgetPrint';
import BudgetStatCard from './BudgetStatCard';

// The year the UI started in: the screen opens on it until the data period says otherwise.
const START_YEAR = new Date().getFullYear();

/** A year's overview as the screen shows it: every part present. */
interface Overview {
  rows: BudgetRow[];
  summary: BudgetSummary;
  monthly: BudgetMonth[];
}

const NO_OVERVIEW: Overview = { rows: [], summary: {}, monthly: [] };

async function readOverview(year: number): Promise<Overview> {
  const data = await fetchBudgets(year);
  return {
    rows: Array.isArray(data?.rows) ? data.rows : [],
    summary: data?.summary && typeof data.summary === 'object' ? data.summary : {},
    monthly: Array.isArray(data?.monthly) ? data.monthly : [],
  };
}

export default function BudgetPage() {
  const [selectedYear, setSelectedYear] = useState(START_YEAR);
  const [yearText, setYearText] = useState(String(START_YEAR));
  const [filter, setFilter] = useState<TypeFilter>('all');
  const [edits, setEdits] = useState<BudgetEdits>({});
  const { busy: saving, guard } = useAction();
  // Messages come in the bar at the bottom, over the screen: nothing moves under the hand when one comes or goes.
  const bar = useNotice();
  const { notify, notice } = bar;
  // Only the selected year's overview is shown, and only its newest load.
  const overview = useLoad(selectedYear, readOverview, NO_OVERVIEW, '예산 정보 로드 실패:');
  const { rows, summary, monthly } = overview.data;
  const { loading, patch } = overview;
  // No figures of the selected year have come yet (a reload keeps those shown), or none will:
  // its load failed, and the bar says why until another load answers.
  const figuresComing = overview.key === null && loading;
  const figuresFailed = overview.key === null && !loading;
  // The rows on screen and their year: the edits were typed against these.
  const shownRows = useRef<{ year: number | null; rows: readonly BudgetRow[] }>({ year: null, rows: [] });
  // The edits that the saves before a reload sent: the reload's figures stand for them.
  const sentBeforeReload = useRef<BudgetEdits>({});

  // A load of the year on screen keeps the plans and notes typed but not yet
  // saved; another year starts afresh. Before the new rows are drawn.
  useLayoutEffect(() => {
    const year = overview.key;
    if (year === null || shownRows.current.rows === rows) return;
    const before = shownRows.current;
    const sent = sentBeforeReload.current;
    sentBeforeReload.current = {};
    shownRows.current = { year, rows };
    setEdits((current) => (before.year === year ? editsAfterReload(before.rows, current, rows, sent) : editsFromRows(rows)));
  }, [overview.key, rows]);

  useStandingNotice(bar, overview.error ? errorDetail(overview.error) || '예산 정보를 불러오지 못했습니다.' : '', 'error');
  useCutSeriesNotice(bar, 'budget');

  // Loads the year on screen again; `sent`: the edits that the saves before it sent.
  const reload = (sent: BudgetEdits = {}) => {
    sentBeforeReload.current = { ...sentBeforeReload.current, ...sent };
    return overview.reload();
  };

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
      notify('올바른 회계연도를 입력하십시오.', 'warning');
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
    const edit = edits[row.account_id] ?? { plan: '0', notes: '' };
    const saves = planSaves([row], edits, selectedYear);
    if (saves === null) {
      notify(NEGATIVE_PLAN, 'warning');
      return false;
    }
    try {
      await saveBudget(saves[0]);
      notify('예산을 저장했습니다.', 'success');
      // The buttons stay off until the overview shows what was saved, so no press saves its edits again.
      await reload({ [row.account_id]: edit });
    } catch (error) {
      notify(errorDetail(error) || '예산 저장에 실패했습니다.', 'error');
    }
  });

  const saveAll = guard(async () => {
    if (changed.length === 0) {
      notify('저장할 변경 사항이 없습니다.', 'info');
      return false;
    }
    // A plan below 0 is refused as the row's own 저장 refuses it, and the press saves none of the rows.
    const saves = planSaves(changed, edits, selectedYear);
    if (saves === null) {
      notify(NEGATIVE_PLAN, 'warning');
      return false;
    }
    // One after another, as a series of writes: a cut leaves a known part saved, which the screen names at its next opening.
    const plan = { screen: 'budget', what: '전체 저장', source: `${selectedYear}년 예산`, unit: '개' };
    const failures: unknown[] = [];
    await runWriteSeries(plan, saves, (_save, index) => changed[index]?.account_name || `${index + 1}번째`, async (save, _index, send) => {
      try {
        await send(() => saveBudget(save));
      } catch (error) {
        failures.push(error);
      }
    });
    if (failures.length > 0) {
      notify(errorDetail(failures[0]) || '전체 저장 중 오류가 발생했습니다.', 'error');
      return;
    }
    notify(`${changed.length}개 예산을 저장했습니다.`, 'success');
    await reload(Object.fromEntries(changed.map((row) => [row.account_id, edits[row.account_id]])));
  });

  const deleteRow = guard(async (row: BudgetRow) => {
    if (row.budget_id === null || row.budget_id === undefined) return false;
    try {
      await deleteBudget(row.budget_id);
      // The row shows at once that its plan is gone, before the reload draws.
      const gone = row.budget_id;
      patch((shown) => ({ ...shown, rows: shown.rows.map((other) => (other.budget_id === gone ? { ...other, budget_id: null } : other)) }));
      notify('예산을 삭제했습니다.', 'success');
      await reload();
    } catch (error) {
      notify(errorDetail(error) || '예산 삭제에 실패했습니다.', 'error');
    }
  });

  const shown = filterRows(rows, filter);
  const netBudget = Number(summary.net_budget ?? 0);
  // A card's note of figures has none to tell before they come: its place stays, empty.
  const figureNote = (text: string) => (overview.key === null ? '' : text);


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

      <Grid container spacing={2} sx={{ mb: 2 }}>
        <BudgetStatCard
          loading={figuresComing}
          failed={figuresFailed}
          title="수입 예산"
          value={summary.income_budget}
          note={figureNote(`실적 ${formatWon(summary.income_actual)} / ${formatPercent(summary.income_rate)}`)}
          color="success.main"
        />
        <BudgetStatCard
          loading={figuresComing}
          failed={figuresFailed}
          title="지출 예산"
          value={summary.expense_budget}
          note={figureNote(`실적 ${formatWon(summary.expense_actual)} / ${formatPercent(summary.expense_rate)}`)}
          color="error.main"
        />
        <BudgetStatCard
          loading={figuresComing}
          failed={figuresFailed}
          title="예산 잔액"
          value={summary.net_budget}
          note={figureNote(`실제 잔액 ${formatWon(summary.net_actual)}`)}
          color={netBudget >= 0 ? 'primary.main' : 'error.main'}
        />
        <BudgetStatCard
          loading={figuresComing}
          failed={figuresFailed}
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
          <Button variant="outlined" startIcon={<RefreshIcon />} disabled={loading} onClick={() => void reload()}>
            새로고침
          </Button>
        </Box>
        <BudgetPlanTable
          rows={shown}
          edits={edits}
          unsaved={new Set(changed.map((row) => row.account_id))}
          loading={loading}
          saving={saving}
          onEdit={setEdit}
          onSave={(row) => void saveRow(row)}
          onDelete={(row) => void deleteRow(row)}
        />
      </Paper>

      <BudgetMonthlyTable monthly={monthly} />
      {notice}
    </Box>
  );
}
