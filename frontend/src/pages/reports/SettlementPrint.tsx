// The settlement report as one A4 page, printed by the screen's print button.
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

function Row({ type, name, count, amount }: { type: RowType; name: string; count: number | string; amount: number }) {
  return (
    <tr className={`settlement-row-${type}`}>
      <td>{name}</td>
      <td style={{ textAlign: 'right' }}>{count}</td>
      <td style={{ textAlign: 'right' }}>{formatWon(amount)}</td>
    </tr>
  );
}

export default function SettlementPrint({ label, start, end, summary, incomeGroups, expenseGroups }: SettlementPrintProps) {
  const printedOn = new Date().toLocaleDateString('ko-KR');
  const summaryCells: [string, number][] = [
    ['기초잔액: ', summary.openingBalance],
    ['총 수입: ', summary.totalIncome],
    ['총 지출: ', summary.totalExpense],
    ['기말잔액: ', summary.closingBalance],
  ];
  return (
    <div className="a4-print-doc settlement-print-doc">
      <section className="a4-page settlement-one-page">
        <div className="a4-page-header">
          <h2 className="a4-title">{label} 결산 보고서</h2>
          <div className="a4-subtitle">
            기간: {start} ~ {end}
          </div>
          <div className="a4-summary" style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)' }}>
            {summaryCells.map(([name, value]) => (
              <span key={name}>
                {name}
                <strong>{formatWon(value)}</strong>
              </span>
            ))}
          </div>
        </div>
        <div className="a4-table-wrap">
          <table className="a4-table settlement-print-table">
            <thead>
              <tr>
                <th>계정 과목</th>
                <th style={{ textAlign: 'right' }}>건수</th>
                <th style={{ textAlign: 'right' }}>금액</th>
              </tr>
            </thead>
            <tbody>
              <Row type="summary" name="기초잔액" count="-" amount={summary.openingBalance} />
              {incomeGroups.map((group) => (
                <Row key={`i-${group.name}`} type="income" name={group.name} count={group.count} amount={group.amount} />
              ))}
              <Row type="subtotal" name="수입 소계" count={countOf(incomeGroups)} amount={summary.totalIncome} />
              {expenseGroups.map((group) => (
                <Row key={`e-${group.name}`} type="expense" name={group.name} count={group.count} amount={group.amount} />
              ))}
              <Row type="subtotal" name="지출 소계" count={countOf(expenseGroups)} amount={summary.totalExpense} />
              <Row type="summary" name="기말잔액" count="-" amount={summary.closingBalance} />
            </tbody>
          </table>
        </div>
        <div className="print-signatures settlement-signatures">
          <div className="print-signature-line">작성자 확인</div>
          <div className="print-signature-line">재정 담당</div>
        </div>
        <div className="a4-page-footer">
          <span>출력일: {printedOn}</span>
          <span>1 / 1</span>
          <span>셀바(Selvane) 교회 재정관리</span>
        </div>
      </section>
    </div>
  );
}
