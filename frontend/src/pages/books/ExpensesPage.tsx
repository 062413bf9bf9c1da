// 지출 관리: the expenses of a period, paged on the server.
import type { SheetRow } from '../../components/excel/readSheetRows';
import EntryListScreen, { groupedAmount } from './entryListScreen';
import ExpenseFormDialog from './ExpenseFormDialog';
import { importExpenseRows } from './expenseImport';
import { runImport } from './entryImport';
import { importPlan } from '../../lib/writeSeries';
import { exportColumns, listColumns, printColumns } from './entryColumns';
import { listAccounts } from '../../api/accounts';
import { EXPENSES, type ExpenseRow, type ExpenseSaveBody } from '../../api/expenses';

export { PAYMENT_METHODS } from '../../api/entries';
export { ExpenseFormDialog };

const TABLE_COLUMNS = listColumns({ id: 'department', label: '부서/거래처' });
const PRINT_COLUMNS = printColumns({ id: 'department', label: '부서' });
const EXPORT_COLUMNS = exportColumns({ id: 'department', label: '부서' });

function importExpenses(rows: SheetRow[], file: string) {
  return runImport(
    () => listAccounts('expense'),
    (accounts) => importExpenseRows(importPlan('expenses', file), rows, accounts, (body) => EXPENSES.add(body as ExpenseSaveBody)),
  );
}

export default function ExpensesPage() {
  return (
    <EntryListScreen<ExpenseRow>
      heading="지출 관리"
      addLabel="지출 등록"
      addColor="error"
      startKey="expense_startDate"
      endKey="expense_endDate"
      book={EXPENSES}
      listFailureText="지출 목록 로드 실패"
      tableColumns={TABLE_COLUMNS}
      printTitle="지출 관리 목록"
      printColumns={PRINT_COLUMNS}
      exportFilename="지출관리"
      exportColumns={EXPORT_COLUMNS}
      importColumns={['날짜', '항목', '금액']}
      deleteQuestion={(row) =>
        `지출 ${row.item_name || row.department || ''} ${groupedAmount(row.amount)}원을 삭제하시겠습니까?`
      }
      deletedText="지출이 삭제되었습니다."
      screen="expenses"
      importRows={importExpenses}
      renderDialog={(props) => <ExpenseFormDialog {...props} />}
    />
  );
}
