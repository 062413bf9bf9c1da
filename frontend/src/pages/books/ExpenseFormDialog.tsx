// The expense entry dialog: add (no row) or change (the row).
import { EXPENSES, type ExpenseRow, type ExpenseSaveBody } from '../../api/expenses';
import { expenseFormFrom, expenseSaveBody, type ExpenseForm } from './expenseForm';
import type { EntryDialogProps } from './entryListScreen';
import EntryFormDialog, { type EntryFormKind } from './EntryFormDialog';
import { useListWhileOpen } from './useListWhileOpen';

const EXPENSE_FORM: EntryFormKind<ExpenseRow, ExpenseForm, ExpenseSaveBody> = {
  addTitle: '지출 등록',
  editTitle: '지출 수정',
  itemLabel: '지출 항목',
  methodLabel: '지급방법',
  book: EXPENSES,
  formFrom: expenseFormFrom,
  saveBody: expenseSaveBody,
  partyFields: [
    { field: 'vendor_name', label: '거래처/부서', placeholder: '예: 교육부, 행정부, 거래처명', half: true },
    { field: 'description', label: '내역', placeholder: '지출 내역 설명', half: true },
  ],
  noteFields: [],
};

export default function ExpenseFormDialog(props: EntryDialogProps<ExpenseRow>) {
  const items = useListWhileOpen(EXPENSES.items, '지출 항목 로드 실패', props.open, props.row);
  return <EntryFormDialog {...props} kind={EXPENSE_FORM} items={items} />;
}
