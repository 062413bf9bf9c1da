// The budget screen's plan table: one row per account with its plan and notes
// edited in place, the actual figures, the variance and the execution rate,
// and the row's 저장 and 삭제.
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Chip from '@mui/material/Chip';
import LinearProgress from '@mui/material/LinearProgress';
import Table from '@mui/material/Table';
import TableBody from '@mui/material/TableBody';
import TableCell from '@mui/material/TableCell';
import TableContainer from '@mui/material/TableContainer';
import TableHead from '@mui/material/TableHead';
import TableRow from '@mui/material/TableRow';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import type { BudgetRow } from '../../api/budgets';
import { freeTextWrap } from '../../components/cellWrap';
import { LOADING_TEXT } from '../../components/loadingTexts';
import { formatPercent, formatWon, typeLabel, varianceLabel, type BudgetEdit, type BudgetEdits } from './budgetForm';

// A row's 저장 and 삭제 are the last cell of the row itself, so they stand
// level with its figures at any row count, font or size. That column keeps
// to the right edge, on an opaque ground, while the rest scrolls sideways in
// a narrow window: what passes under it is only the notes (비고), which come
// last, and a note being typed in is scrolled out from under it. Cells are kept narrow (little padding, the name wrapping, the rate's
// bar short, the two buttons one above the other) so that every figure of a
// row, ten-digit ones too, stays in view beside them down to the smallest window.
const CELLS = { '& th, & td': { px: 0.5 } } as const;
const ACTIONS = {
  position: 'sticky',
  right: 0,
  zIndex: 1,
  boxShadow: 'inset 1px 0 0 rgba(0, 0, 0, 0.12)',
} as const;
const ACTION_BUTTON = { minWidth: 0 } as const;

/**
 * Scrolls the table sideways, when it must, so that the field being typed in
 * lies wholly between the table's left edge and its row's 작업 cell, which
 * would otherwise cover the end of a note.
 */
function revealBesideActions(input: HTMLElement) {
  const field = input.closest<HTMLElement>('.MuiFormControl-root') ?? input;
  const table = field.closest<HTMLElement>('.budget-plan-table');
  const actions = field.closest('tr')?.querySelector<HTMLElement>('[data-row-actions]');
  if (!table || !actions) return;
  const box = field.getBoundingClientRect();
  const right = actions.getBoundingClientRect().left;
  const left = table.getBoundingClientRect().left + table.clientLeft;
  if (box.right > right) table.scrollLeft += Math.ceil(box.right - right);
  else if (box.left < left) table.scrollLeft -= Math.ceil(left - box.left);
}
const ACTION_STACK = { display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 0.5 } as const;
const UNSAVED = '저장 안 됨';

export interface BudgetPlanTableProps {
  rows: readonly BudgetRow[];
  edits: BudgetEdits;
  /** The accounts whose typed plan or notes are not saved yet. */
  unsaved: ReadonlySet<number>;
  loading: boolean;
  saving: boolean;
  onEdit: (accountId: number, change: Partial<BudgetEdit>) => void;
  onSave: (row: BudgetRow) => void;
  onDelete: (row: BudgetRow) => void;
}

// A load keeps the rows where they are: the table says it is loading by a bar
// over its top edge, which takes no room, and by a row of its own only while
// it has no rows at all.
const LOADING_BAR = { position: 'absolute', top: 0, left: 0, right: 0, zIndex: 2 } as const;
const COLUMNS = 9;

export default function BudgetPlanTable({ rows, edits, unsaved, loading, saving, onEdit, onSave, onDelete }: BudgetPlanTableProps) {
  return (
    <TableContainer className="budget-plan-table" sx={{ position: 'relative' }} aria-busy={loading}>
      {loading && <LinearProgress className="budget-plan-loading" sx={LOADING_BAR} />}
      <Table size="small" sx={CELLS}>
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
            <TableCell align="center" sx={{ ...ACTIONS, bgcolor: '#f5f5f5' }}>
              작업
            </TableCell>
          </TableRow>
        </TableHead>
        <TableBody>
          {loading && rows.length === 0 && (
            <TableRow>
              <TableCell colSpan={COLUMNS} align="center" sx={{ py: 4, color: 'text.secondary' }}>
                {LOADING_TEXT}
              </TableCell>
            </TableRow>
          )}
          {rows.map((row) => {
            const income = row.account_type === 'income';
            const variance = varianceLabel(row);
            const rate = Number(row.execution_rate ?? 0) || 0;
            return (
              <TableRow key={row.account_id} data-account-id={row.account_id} data-unsaved={unsaved.has(row.account_id) || undefined}>
                <TableCell>
                  <Chip size="small" variant="outlined" color={income ? 'success' : 'error'} label={typeLabel(row)} />
                </TableCell>
                <TableCell>{row.account_code}</TableCell>
                <TableCell sx={{ ...freeTextWrap(row.account_name), fontWeight: 600 }}>
                  {row.account_name}
                  {/* Its line is kept when the row is saved, so the rows under it stay where they are. */}
                  <Typography
                    variant="caption"
                    component="div"
                    color="warning.dark"
                    sx={unsaved.has(row.account_id) ? undefined : { visibility: 'hidden' }}
                  >
                    {UNSAVED}
                  </Typography>
                </TableCell>
                <TableCell align="right">
                  <TextField
                    type="number"
                    size="small"
                    value={edits[row.account_id]?.plan ?? ''}
                    onChange={(e) => onEdit(row.account_id, { plan: e.target.value })}
                    slotProps={{ htmlInput: { min: 0, step: 1000, style: { textAlign: 'right' }, 'aria-label': '예산' } }}
                    sx={{ minWidth: 150 }}
                  />
                </TableCell>
                <TableCell align="right">{formatWon(row.actual_amount)}</TableCell>
                <TableCell align="right">
                  <Typography variant="body2" sx={{ fontWeight: 600, color: `${variance.color}.main` }}>
                    {formatWon(Math.abs(Number(row.variance ?? 0) || 0))}
                  </Typography>
                  <Typography variant="caption" color="text.secondary">
                    {variance.label}
                  </Typography>
                </TableCell>
                <TableCell sx={{ minWidth: 64 }}>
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
                    onFocus={(e) => revealBesideActions(e.target)}
                    onChange={(e) => {
                      onEdit(row.account_id, { notes: e.target.value });
                      revealBesideActions(e.target);
                    }}
                    slotProps={{ htmlInput: { 'aria-label': '비고' } }}
                    sx={{ minWidth: 180 }}
                  />
                </TableCell>
                <TableCell align="center" data-row-actions sx={{ ...ACTIONS, bgcolor: 'background.paper' }}>
                  <Box sx={ACTION_STACK}>
                    <Button size="small" variant="contained" disabled={saving} onClick={() => onSave(row)} sx={ACTION_BUTTON}>
                      저장
                    </Button>
                    <Button
                      size="small"
                      disabled={saving || row.budget_id === null || row.budget_id === undefined}
                      onClick={() => onDelete(row)}
                      sx={ACTION_BUTTON}
                    >
                      삭제
                    </Button>
                  </Box>
                </TableCell>
              </TableRow>
            );
          })}
        </TableBody>
      </Table>
    </TableContainer>
  );
}
