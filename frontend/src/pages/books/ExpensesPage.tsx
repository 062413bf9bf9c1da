// 지출 관리: the expenses of a period, paged on the server.
import { ApiClient } from '../../lib/api';
import type { SheetRow } from '../../components/excel/readSheetRows';
import EntryListScreen from './entryListScreen';
import ExpenseFormDialog from './ExpenseFormDialog';
import { importExpenseRows } from './expenseImport';
import type { ExpenseRow } from './expenseForm';
import { groupedAmount, type AccountListRow } from './entryShared';
import { listOf, runImport } from './entryImport';
import { exportColumns, listColumns } from './entryColumns';

export { PAYMENT_METHODS } from './entryShared';
export { ExpenseFormDialog };

const TABLE_COLUMNS = listColumns({ id: 'department', label: '부서/거래처' });
const PRINT_COLUMNS = listColumns({ id: 'department', label: '부서' });
const EXPORT_COLUMNS = exportColumns({ id: 'department', label: '부서' });

function importExpenses(rows: SheetRow[]) {
  return runImport(
    async () =>
      listOf<AccountListRow>(
        await ApiClient.get<AccountListRow[]>('/api/accounts/', { params: { account_type: 'expense' } }),
      ),
    (accounts) => importExpenseRows(rows, accounts, (body) => ApiClient.post('/api/expenses/', body)),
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
      listPath="/api/expenses/"
      countPath="/api/expenses/count"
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
      deletePath={(row) => `/api/expenses/${row.id}`}
      deletedText="지출이 삭제되었습니다."
      importRows={importExpenses}
      renderDialog={(props) => <ExpenseFormDialog {...props} />}
    />
  );
}
