// The expense entry dialog: add (no row) or change (the row).
import { useEffect, useState } from 'react';
import Alert from '@mui/material/Alert';
import Button from '@mui/material/Button';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogTitle from '@mui/material/DialogTitle';
import Grid from '@mui/material/Grid';
import MenuItem from '@mui/material/MenuItem';
import TextField from '@mui/material/TextField';
import { ApiClient } from '../../shell/api';
import { PAYMENT_METHODS, saveFailureText, type AccountItem } from './entryShared';
import { expenseFormFrom, expenseSaveBody, type ExpenseForm, type ExpenseRow } from './expenseForm';
import type { EntryDialogProps } from './entryListScreen';

export default function ExpenseFormDialog({ open, row, onClose, onSaved }: EntryDialogProps<ExpenseRow>) {
  const editing = Boolean(row);
  const [form, setForm] = useState<ExpenseForm>(() => expenseFormFrom(row));
  const [error, setError] = useState('');
  const [items, setItems] = useState<AccountItem[]>([]);

  useEffect(() => {
    if (!open) return;
    let live = true;
    ApiClient.get<AccountItem[]>('/api/expenses/items')
      .then(({ data }) => live && setItems(Array.isArray(data) ? data : []))
      .catch((failure) => {
        console.error('지출 항목 로드 실패', failure);
        if (live) setItems([]);
      });
    setForm(expenseFormFrom(row));
    setError('');
    return () => {
      live = false;
    };
  }, [open, row]);

  const set = (field: keyof ExpenseForm) => (event: { target: { value: string } }) => {
    const value = event.target.value;
    setForm((current) =>
      field === 'item_id' ? { ...current, item_id: value, account_id: value } : { ...current, [field]: value },
    );
    setError('');
  };

  const close = () => {
    setError('');
    onClose();
  };

  const save = async () => {
    const checked = expenseSaveBody(form);
    if ('error' in checked) {
      setError(checked.error);
      return;
    }
    try {
      if (row) await ApiClient.put(`/api/expenses/${row.id}`, checked.body);
      else await ApiClient.post('/api/expenses/', checked.body);
      onSaved();
    } catch (failure) {
      setError(saveFailureText(editing, failure));
    }
  };

  return (
    <Dialog open={open} onClose={close} maxWidth="sm" fullWidth>
      <DialogTitle>{editing ? '지출 수정' : '지출 등록'}</DialogTitle>
      <DialogContent>
        {error && (
          <Alert severity="error" sx={{ mb: 2 }}>
            {error}
          </Alert>
        )}
        <Grid container spacing={2} sx={{ mt: 1 }}>
          <Grid size={12}>
            <TextField
              fullWidth
              type="date"
              label="날짜"
              value={form.date}
              onChange={set('date')}
              slotProps={{ inputLabel: { shrink: true } }}
            />
          </Grid>
          <Grid size={{ xs: 12, sm: 6 }}>
            <TextField
              fullWidth
              label="거래처/부서"
              placeholder="예: 교육부, 행정부, 거래처명"
              value={form.vendor_name}
              onChange={set('vendor_name')}
            />
          </Grid>
          <Grid size={{ xs: 12, sm: 6 }}>
            <TextField
              fullWidth
              label="내역"
              placeholder="지출 내역 설명"
              value={form.description}
              onChange={set('description')}
            />
          </Grid>
          <Grid size={12}>
            <TextField
              select
              fullWidth
              label="지출 항목"
              value={form.item_id}
              onChange={set('item_id')}
              slotProps={{ select: { displayEmpty: true }, inputLabel: { shrink: true } }}
            >
              <MenuItem value="">선택하세요</MenuItem>
              {items.map((item) => (
                <MenuItem key={item.id} value={String(item.id)}>
                  {item.name}
                </MenuItem>
              ))}
            </TextField>
          </Grid>
          <Grid size={{ xs: 12, sm: 6 }}>
            <TextField
              fullWidth
              type="number"
              label="금액"
              value={form.amount}
              onChange={set('amount')}
              slotProps={{ htmlInput: { min: 1 } }}
            />
          </Grid>
          <Grid size={{ xs: 12, sm: 6 }}>
            <TextField select fullWidth label="지급방법" value={form.payment_method} onChange={set('payment_method')}>
              {PAYMENT_METHODS.map((method) => (
                <MenuItem key={method.value} value={method.value}>
                  {method.label}
                </MenuItem>
              ))}
            </TextField>
          </Grid>
          <Grid size={12}>
            <TextField fullWidth multiline rows={2} label="메모" value={form.memo} onChange={set('memo')} />
          </Grid>
        </Grid>
      </DialogContent>
      <DialogActions>
        <Button onClick={close}>취소</Button>
        <Button variant="contained" onClick={() => void save()}>
          {editing ? '수정' : '등록'}
        </Button>
      </DialogActions>
    </Dialog>
  );
}
