// 지출 관리: the expenses of a period, paged on the server.
import { ApiClient } from '../../shell/api';
import type { SheetRow } from '../../components/excel/readSheetRows';
import EntryListScreen from './entryListScreen';
import ExpenseFormDialog from './ExpenseFormDialog';
import { importExpenseRows } from './expenseImport';
import type { ExpenseRow } from './expenseForm';
import { groupedAmount, importSummary, type AccountListRow } from './entryShared';

export { PAYMENT_METHODS } from './entryShared';
export { ExpenseFormDialog };

const TABLE_COLUMNS = [
  { id: 'date', label: '날짜' },
  { id: 'department', label: '부서/거래처' },
  { id: 'item_name', label: '항목' },
  { id: 'amount', label: '금액', align: 'right' as const },
  { id: 'memo', label: '메모' },
];

const PRINT_COLUMNS = [
  { id: 'date', label: '날짜' },
  { id: 'department', label: '부서' },
  { id: 'item_name', label: '항목' },
  { id: 'amount', label: '금액', align: 'right' as const },
  { id: 'memo', label: '메모' },
];

const EXPORT_COLUMNS = [
  { id: 'date', label: '날짜' },
  { id: 'department', label: '부서' },
  { id: 'item_name', label: '항목' },
  { id: 'amount', label: '금액', format: 'currency' },
  { id: 'memo', label: '메모' },
];

async function importExpenses(rows: SheetRow[]) {
  let accounts: AccountListRow[];
  try {
    const reply = await ApiClient.get<AccountListRow[]>('/api/accounts/', { params: { account_type: 'expense' } });
    accounts = Array.isArray(reply.data) ? reply.data : [];
  } catch (error) {
    console.error('Excel 업로드 실패', error);
    return { text: 'Excel 업로드 실패', severity: 'error' as const };
  }
  const tally = await importExpenseRows(rows, accounts, (body) => ApiClient.post('/api/expenses/', body));
  return importSummary(tally);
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
