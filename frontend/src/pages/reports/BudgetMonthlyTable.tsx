// The budget screen's monthly table: each month's plan, actual figure and rate of income and expense.
import Paper from '@mui/material/Paper';
import Table from '@mui/material/Table';
import TableBody from '@mui/material/TableBody';
import TableCell from '@mui/material/TableCell';
import TableContainer from '@mui/material/TableContainer';
import TableHead from '@mui/material/TableHead';
import TableRow from '@mui/material/TableRow';
import Typography from '@mui/material/Typography';
import type { BudgetMonth } from '../../api/budgets';
import { formatPercent, formatWon } from './budgetForm';

export default function BudgetMonthlyTable({ monthly }: { monthly: readonly BudgetMonth[] }) {
  return (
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
  );
}
