// The settlement report on A4, printed by the screen's print button: one page
// for an ordinary period, flowing on to further pages when the groups need them.
import A4PrintDocument, { type A4Column } from '../../components/print/A4PrintDocument';
import type { AccountGroup, SettlementSummary } from './settlementData';
import { countOf, formatWon } from './settlementData';

export interface SettlementPrintProps {
  label: string;
  start: string;
  end: string;
  summary: SettlementSummary;
  incomeGroups: readonly AccountGroup[];
  expenseGroups: readonly AccountGroup[];
}

type RowType = 'summary' | 'income' | 'subtotal' | 'expense';

/** One printed line of the report; `type` picks its look. */
interface PrintRow {
  id: string;
  type: RowType;
  name: string;
  count: number | string;
  amount: number;
}

/** The report's three columns. */
const COLUMNS: readonly A4Column[] = [
  { id: 'name', label: '계정 과목' },
  { id: 'count', label: '건수', align: 'right' },
  { id: 'amount', label: '금액', align: 'right' },
];

/** Amounts as won; counts and names print as they are. */
const FORMATTERS = { amount: (value: number) => formatWon(value) };

/** The printed rows in order: opening balance, income groups, their subtotal, expense groups, theirs, closing balance. */
export function settlementPrintRows(
  summary: SettlementSummary,
  incomeGroups: readonly AccountGroup[],
  expenseGroups: readonly AccountGroup[],
): PrintRow[] {
  const group = (type: 'income' | 'expense') => (g: AccountGroup, k: number) => ({
    id: `${type}-${k}`,
    type,
    name: g.name,
    count: g.count,
    amount: g.amount,
  });
  return [
    { id: 'opening', type: 'summary', name: '기초잔액', count: '-', amount: summary.openingBalance },
    ...incomeGroups.map(group('income')),
    { id: 'income-total', type: 'subtotal', name: '수입 소계', count: countOf(incomeGroups), amount: summary.totalIncome },
    ...expenseGroups.map(group('expense')),
    { id: 'expense-total', type: 'subtotal', name: '지출 소계', count: countOf(expenseGroups), amount: summary.totalExpense },
    { id: 'closing', type: 'summary', name: '기말잔액', count: '-', amount: summary.closingBalance },
  ];
}

/** The printed report of one period: title, summary, every group row, signatures. */
export default function SettlementPrint({ label, start, end, summary, incomeGroups, expenseGroups }: SettlementPrintProps) {
  const summaryCells: [string, number][] = [
    ['기초잔액: ', summary.openingBalance],
    ['총 수입: ', summary.totalIncome],
    ['총 지출: ', summary.totalExpense],
    ['기말잔액: ', summary.closingBalance],
  ];
  return (
    <A4PrintDocument
      className="settlement-print-doc"
      pageClassName="settlement-one-page"
      title={`${label} 결산 보고서`}
      subtitle={`기간: ${start} ~ ${end}`}
      columns={COLUMNS}
      data={settlementPrintRows(summary, incomeGroups, expenseGroups)}
      formatters={FORMATTERS}
      rowClassName={(row) => `settlement-row-${row.type}`}
      // As many rows as fit: the table is cut only when a page is full.
      pageRows={Number.MAX_SAFE_INTEGER}
      summary={
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)' }}>
          {summaryCells.map(([name, value]) => (
            <span key={name}>
              {name}
              <strong>{formatWon(value)}</strong>
            </span>
          ))}
        </div>
      }
      closing={
        <div className="print-signatures settlement-signatures">
          <div className="print-signature-line">작성자 확인</div>
          <div className="print-signature-line">재정 담당</div>
        </div>
      }
      footerText="셀바(Selvane) 교회 재정관리"
    />
  );
}
