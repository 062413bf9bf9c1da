// The entry dialog the offerings and expenses screens share: add (no row) or
// change (the row). It draws the date, the screen's own fields, the account,
// amount and payment method, the screen's note fields and the memo; each
// screen supplies its texts, fields, form rules and save path.
import { useEffect, useState, type ReactNode } from 'react';
import Alert from '@mui/material/Alert';
import Button from '@mui/material/Button';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogTitle from '@mui/material/DialogTitle';
import Grid from '@mui/material/Grid';
import MenuItem from '@mui/material/MenuItem';
import TextField from '@mui/material/TextField';
import { saveFailureText, type EntryFormFields } from './entryForm';
import type { EntryDialogProps } from './entryListScreen';
import ChoiceField, { type FieldChange } from './ChoiceField';
import { PAYMENT_METHODS, type AccountItem, type EntryBook } from '../../api/entries';
import { useFormSubmit } from '../../lib/useAction';

const HALF = { xs: 12, sm: 6 };

export interface EntryInputProps {
  label: string;
  value: string;
  onChange: FieldChange;
}

/** One of a screen's own fields: a text box unless `input` draws another. */
export interface EntryField<F> {
  field: keyof F & string;
  label: string;
  placeholder?: string;
  /** Half the row from the small screens up; else the whole row. */
  half?: boolean;
  input?: (props: EntryInputProps) => ReactNode;
}

export interface EntryFormKind<Row, F extends EntryFormFields, B> {
  addTitle: string;
  editTitle: string;
  itemLabel: string;
  methodLabel: string;
  /** The book the form saves into. */
  book: Pick<EntryBook<Row, B>, 'add' | 'update'>;
  formFrom: (row: Row | null) => F;
  saveBody: (form: F) => { error: string } | { body: B };
  /** The screen's fields after the date, and before the memo. */
  partyFields: readonly EntryField<F>[];
  /** The screen's rule for fields that follow another: the form after a change, from the one before. */
  follow?: (previous: F, next: F) => F;
  noteFields: readonly EntryField<F>[];
}

interface EntryFormDialogProps<Row, F extends EntryFormFields, B> extends EntryDialogProps<Row> {
  kind: EntryFormKind<Row, F, B>;
  /** The accounts the item select offers. */
  items: readonly AccountItem[];
}

export default function EntryFormDialog<Row extends { id: number }, F extends EntryFormFields, B>({
  kind,
  items,
  open,
  row,
  onClose,
  onSaved,
}: EntryFormDialogProps<Row, F, B>) {
  const editing = Boolean(row);
  const [form, setForm] = useState<F>(() => kind.formFrom(row));
  const [error, setError] = useState('');
  const { busy, sending, submit } = useFormSubmit(open);

  useEffect(() => {
    if (!open) return;
    setForm(kind.formFrom(row));
    setError('');
    // the form starts again only when the dialog opens or is given another row
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, row]);

  const set = (field: keyof F & string) => (event: { target: { value: string } }) => {
    const value = event.target.value;
    setForm((current) => {
      const next = field === 'item_id' ? { ...current, item_id: value, account_id: value } : { ...current, [field]: value };
      return kind.follow ? kind.follow(current, next) : next;
    });
    setError('');
  };

  const close = () => {
    if (sending) return;
    setError('');
    onClose();
  };

  const save = submit(async () => {
    const checked = kind.saveBody(form);
    if ('error' in checked) {
      setError(checked.error);
      return false;
    }
    try {
      if (row) await kind.book.update(row.id, checked.body);
      else await kind.book.add(checked.body);
    } catch (failure) {
      setError(saveFailureText(editing, failure));
      return false;
    }
    onSaved();
    return true;
  });

  const ownField = (entry: EntryField<F>) => {
    const value = form[entry.field] as string;
    const onChange = set(entry.field);
    return (
      <Grid key={entry.field} size={entry.half ? HALF : 12}>
        {entry.input ? (
          entry.input({ label: entry.label, value, onChange })
        ) : (
          <TextField fullWidth label={entry.label} placeholder={entry.placeholder} value={value} onChange={onChange} />
        )}
      </Grid>
    );
  };

  return (
    <Dialog open={open} onClose={close} maxWidth="sm" fullWidth>
      <DialogTitle>{editing ? kind.editTitle : kind.addTitle}</DialogTitle>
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
          {kind.partyFields.map(ownField)}
          <Grid size={12}>
            <ChoiceField
              label={kind.itemLabel}
              value={form.item_id}
              onChange={set('item_id')}
              emptyLabel="선택하세요"
              options={items}
              optionText={(item) => item.name}
            />
          </Grid>
          <Grid size={HALF}>
            <TextField
              fullWidth
              type="number"
              label="금액"
              value={form.amount}
              onChange={set('amount')}
              slotProps={{ htmlInput: { min: 1 } }}
            />
          </Grid>
          <Grid size={HALF}>
            <TextField select fullWidth label={kind.methodLabel} value={form.payment_method} onChange={set('payment_method')}>
              {PAYMENT_METHODS.map((method) => (
                <MenuItem key={method.value} value={method.value}>
                  {method.label}
                </MenuItem>
              ))}
            </TextField>
          </Grid>
          {kind.noteFields.map(ownField)}
          <Grid size={12}>
            <TextField fullWidth multiline rows={2} label="메모" value={form.memo} onChange={set('memo')} />
          </Grid>
        </Grid>
      </DialogContent>
      <DialogActions>
        <Button onClick={close} disabled={busy}>
          취소
        </Button>
        <Button variant="contained" onClick={() => void save()} disabled={busy}>
          {editing ? '수정' : '등록'}
        </Button>
      </DialogActions>
    </Dialog>
  );
}
