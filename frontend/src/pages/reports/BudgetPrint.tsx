// The budget screen's A4 print: the shown rows with their edited plans, and the year's four totals.
import Box from '@mui/material/Box';
import A4PrintDocument, { type A4Column } from '../../components/print/A4PrintDocument';
import type { BudgetRow } from '../../api/budgets';
import {
  FILTER_LABELS,
  budgetPrintRows,
  budgetPrintSummary,
  formatPercent,
  formatWon,
  type BudgetEdits,
  type TypeFilter,
} from './budgetForm';

const PRINT_COLUMNS: readonly A4Column[] = [
  { id: 'type', label: '구분', width: '7%' },
  { id: 'account_code', label: '코드', width: '10%' },
  { id: 'account_name', label: '항목', width: '18%' },
  // Wide enough for a ten-digit amount with its sign and 원 on one line.
  { id: 'planned', label: '예산', align: 'right', width: '15%' },
  { id: 'actual', label: '실적', align: 'right', width: '15%' },
  { id: 'variance', label: '차이', align: 'right', width: '15%' },
  { id: 'rate', label: '집행률', align: 'right', width: '8%' },
  { id: 'notes', label: '비고', width: '12%' },
];

const PRINT_FORMATTERS = {
  planned: (v: unknown) => formatWon(v),
  actual: (v: unknown) => formatWon(v),
  variance: (v: unknown) => formatWon(v),
  rate: (v: unknown) => formatPercent(v),
};

export interface BudgetPrintProps {
  year: number;
  filter: TypeFilter;
  /** Every row of the year (the totals) and the rows the filter shows (the table). */
  rows: readonly BudgetRow[];
  shown: readonly BudgetRow[];
  edits: BudgetEdits;
}

export default function BudgetPrint({ year, filter, rows, shown, edits }: BudgetPrintProps) {
  const printed = budgetPrintSummary(rows, edits);
  return (
    <A4PrintDocument
      title={`${year}년 예산관리`}
      subtitle={`구분: ${FILTER_LABELS[filter]} / 총 ${shown.length}개 항목`}
      pageRows={22}
      columns={PRINT_COLUMNS}
      data={budgetPrintRows(shown, edits)}
      formatters={PRINT_FORMATTERS}
      summary={
        <Box sx={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 1 }}>
          {(
            [
              ['수입 예산', printed.income_budget],
              ['수입 실적', printed.income_actual],
              ['지출 예산', printed.expense_budget],
              ['지출 실적', printed.expense_actual],
            ] as const
          ).map(([label, amount]) => (
            <span key={label}>
              {label}: <strong>{formatWon(amount)}</strong>
            </span>
          ))}
        </Box>
      }
    />
  );
}
