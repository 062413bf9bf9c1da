// The offering entry dialog: add (no row) or change (the row).
import { useEffect, useState } from 'react';
import Alert from '@mui/material/Alert';
import Box from '@mui/material/Box';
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
import { donationFormFrom, donationSaveBody, type DonationForm, type DonationRow } from './donationForm';
import type { EntryDialogProps } from './entryListScreen';

interface MemberOption {
  id: number;
  name: string | null;
  member_code?: string | null;
  phone?: string | null;
}

export default function DonationFormDialog({ open, row, onClose, onSaved }: EntryDialogProps<DonationRow>) {
  const editing = Boolean(row);
  const [form, setForm] = useState<DonationForm>(() => donationFormFrom(row));
  const [error, setError] = useState('');
  const [members, setMembers] = useState<MemberOption[]>([]);
  const [items, setItems] = useState<AccountItem[]>([]);

  useEffect(() => {
    if (!open) return;
    let live = true;
    ApiClient.get<MemberOption[]>('/api/members/')
      .then(({ data }) => live && setMembers(Array.isArray(data) ? data : []))
      .catch((failure) => {
        console.error('교인 목록 로드 실패', failure);
        if (live) setMembers([]);
      });
    ApiClient.get<AccountItem[]>('/api/donations/items')
      .then(({ data }) => live && setItems(Array.isArray(data) ? data : []))
      .catch((failure) => {
        console.error('헌금 항목 로드 실패', failure);
        if (live) setItems([]);
      });
    setForm(donationFormFrom(row));
    setError('');
    return () => {
      live = false;
    };
  }, [open, row]);

  const set = (field: keyof DonationForm) => (event: { target: { value: string } }) => {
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
    const checked = donationSaveBody(form);
    if ('error' in checked) {
      setError(checked.error);
      return;
    }
    try {
      if (row) await ApiClient.put(`/api/donations/${row.id}`, checked.body);
      else await ApiClient.post('/api/donations/', checked.body);
      onSaved();
    } catch (failure) {
      setError(saveFailureText(editing, failure));
    }
  };

  return (
    <Dialog open={open} onClose={close} maxWidth="sm" fullWidth>
      <DialogTitle>{editing ? '헌금 수정' : '헌금 등록'}</DialogTitle>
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
              select
              fullWidth
              label="교인"
              value={form.member_id}
              onChange={set('member_id')}
              slotProps={{ select: { displayEmpty: true }, inputLabel: { shrink: true } }}
            >
              <MenuItem value="">직접 입력</MenuItem>
              {members.map((member) => (
                <MenuItem key={member.id} value={String(member.id)}>
                  {member.name}
                  <Box component="span" sx={{ ml: 1, fontSize: '0.8em', color: 'text.secondary' }}>
                    {member.member_code}
                    {member.phone ? ` · ${member.phone}` : ''}
                  </Box>
                </MenuItem>
              ))}
            </TextField>
          </Grid>
          <Grid size={{ xs: 12, sm: 6 }}>
            <TextField
              fullWidth
              label="헌금자 이름"
              placeholder="교인 미선택 시 직접 입력"
              value={form.donor_name}
              onChange={set('donor_name')}
            />
          </Grid>
          <Grid size={12}>
            <TextField
              select
              fullWidth
              label="헌금 항목"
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
            <TextField select fullWidth label="납입방법" value={form.payment_method} onChange={set('payment_method')}>
              {PAYMENT_METHODS.map((method) => (
                <MenuItem key={method.value} value={method.value}>
                  {method.label}
                </MenuItem>
              ))}
            </TextField>
          </Grid>
          <Grid size={12}>
            <TextField
              fullWidth
              label="예배구분"
              placeholder="예: 주일예배, 수요예배"
              value={form.worship_service}
              onChange={set('worship_service')}
            />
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
