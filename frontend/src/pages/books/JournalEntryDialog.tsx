// The manual journal entry dialog: date, description and two or more lines
// of debit or credit, with their totals; 등록 is offered once they balance.
import { memo, useCallback, useMemo, type Dispatch, type ReactNode, type SetStateAction } from 'react';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogTitle from '@mui/material/DialogTitle';
import IconButton from '@mui/material/IconButton';
import MenuItem from '@mui/material/MenuItem';
import Table from '@mui/material/Table';
import TableBody from '@mui/material/TableBody';
import TableCell from '@mui/material/TableCell';
import TableHead from '@mui/material/TableHead';
import TableRow from '@mui/material/TableRow';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import AddIcon from '@mui/icons-material/Add';
import DeleteIcon from '@mui/icons-material/Delete';
import { formatNumber } from '../../lib/format';
import { useFormSubmit } from '../../lib/useAction';
import { emptyLine, journalTotals, type AccountChoice, type JournalForm, type JournalLineForm } from './journalForm';

/** The two amount columns of a line, in their order. */
const AMOUNT_SIDES = [
  { field: 'debit_amount', label: '차변' },
  { field: 'credit_amount', label: '대변' },
] as const;

export interface JournalEntryDialogProps {
  open: boolean;
  form: JournalForm;
  setForm: Dispatch<SetStateAction<JournalForm>>;
  /** The accounts the line selects offer, grouped under their headings. */
  choices: readonly AccountChoice[];
  onClose: () => void;
  /** 등록: the page checks and saves the form, and answers whether it saved; 등록 stays off until it ends, and after a save until the dialog opens again. */
  onSave: () => Promise<boolean>;
}

export default function JournalEntryDialog({ open, form, setForm, choices, onClose, onSave }: JournalEntryDialogProps) {
  // Stable, so that a key typed in one field redraws only the line it changes.
  const setLine = useCallback(
    (index: number, patch: Partial<JournalLineForm>) =>
      setForm((previous) => ({
        ...previous,
        entries: previous.entries.map((line, k) => (k === index ? { ...line, ...patch } : line)),
      })),
    [setForm],
  );

  const addLine = () => setForm((previous) => ({ ...previous, entries: [...previous.entries, emptyLine()] }));

  const removeLine = useCallback(
    (index: number) =>
      setForm((previous) =>
        previous.entries.length <= 2
          ? previous
          : { ...previous, entries: previous.entries.filter((_, k) => k !== index) },
      ),
    [setForm],
  );

  // The accounts' menu, made once for every line select.
  const accountItems = useMemo(
    () =>
      choices.map((choice) =>
        choice.kind === 'heading' ? (
          <MenuItem
            key={choice.value}
            value={choice.value}
            disabled
            sx={{ fontWeight: 'bold', color: 'text.secondary', fontSize: '0.8rem' }}
          >
            {choice.label}
          </MenuItem>
        ) : (
          <MenuItem key={choice.value || 'none'} value={choice.value}>
            {choice.label}
          </MenuItem>
        ),
      ),
    [choices],
  );

  const totals = useMemo(() => journalTotals(form.entries), [form.entries]);
  const { busy, sending, submit } = useFormSubmit(open);
  const save = submit(onSave);
  const close = () => {
    if (!sending) onClose();
  };

  const difference = totals.filled ? (
    totals.balanced ? (
      <Typography component="span" sx={{ ml: 2, color: 'success.main' }}>
        균형 ✓
      </Typography>
    ) : (
      <Typography component="span" sx={{ ml: 2, color: 'error.main' }}>
        차이: {formatNumber(totals.difference)}
      </Typography>
    )
  ) : null;

  return (
    <Dialog open={open} onClose={close} maxWidth="md" fullWidth>
      <DialogTitle>분개 등록</DialogTitle>
      <DialogContent>
        <Box sx={{ display: 'flex', gap: 2, mt: 1, mb: 2 }}>
          <TextField
            label="날짜"
            type="date"
            size="small"
            value={form.entry_date}
            onChange={(event) => setForm((previous) => ({ ...previous, entry_date: event.target.value }))}
            slotProps={{ inputLabel: { shrink: true } }}
            sx={{ width: 200 }}
          />
          <TextField
            label="적요"
            required
            fullWidth
            size="small"
            value={form.description}
            onChange={(event) => setForm((previous) => ({ ...previous, description: event.target.value }))}
          />
        </Box>
        <Typography variant="subtitle1" sx={{ fontWeight: 'bold', mb: 1 }}>
          분개 항목
        </Typography>
        <Table size="small" className="journal-form-lines">
          <TableHead>
            <TableRow>
              <TableCell sx={{ width: '35%' }}>계정 과목</TableCell>
              <TableCell align="right" sx={{ width: '18%' }}>
                차변 (Dr)
              </TableCell>
              <TableCell align="right" sx={{ width: '18%' }}>
                대변 (Cr)
              </TableCell>
              <TableCell sx={{ width: '22%' }}>적요</TableCell>
              <TableCell sx={{ width: '7%' }} />
            </TableRow>
          </TableHead>
          <TableBody>
            {form.entries.map((line, index) => (
              <JournalLineRow
                key={index}
                line={line}
                index={index}
                accountItems={accountItems}
                removable={form.entries.length > 2}
                setLine={setLine}
                removeLine={removeLine}
              />
            ))}
            <TableRow>
              <TableCell colSpan={5}>
                <Button size="small" startIcon={<AddIcon />} onClick={addLine}>
                  행 추가
                </Button>
              </TableCell>
            </TableRow>
            <TableRow className="journal-form-totals">
              <TableCell sx={{ fontWeight: 'bold' }}>합 계</TableCell>
              <TableCell align="right" sx={{ fontWeight: 'bold' }}>
                {formatNumber(totals.debit)}
              </TableCell>
              <TableCell align="right" sx={{ fontWeight: 'bold' }}>
                {formatNumber(totals.credit)}
              </TableCell>
              <TableCell colSpan={2}>{difference}</TableCell>
            </TableRow>
          </TableBody>
        </Table>
      </DialogContent>
      <DialogActions>
        <Button onClick={close} disabled={busy}>
          취소
        </Button>
        <Button variant="contained" disabled={busy || !totals.filled || !totals.balanced} onClick={() => void save()}>
          등록
        </Button>
      </DialogActions>
    </Dialog>
  );
}

interface JournalLineRowProps {
  line: JournalLineForm;
  index: number;
  accountItems: ReactNode;
  removable: boolean;
  setLine: (index: number, patch: Partial<JournalLineForm>) => void;
  removeLine: (index: number) => void;
}

/** One line of the entry: its account, its two amounts and its note. */
const JournalLineRow = memo(function JournalLineRow({ line, index, accountItems, removable, setLine, removeLine }: JournalLineRowProps) {
  return (
    <TableRow>
      <TableCell>
        <TextField
          select
          fullWidth
          size="small"
          label="계정 선택"
          value={line.account_id}
          onChange={(event) => setLine(index, { account_id: event.target.value })}
        >
          {accountItems}
        </TextField>
      </TableCell>
      {AMOUNT_SIDES.map(({ field, label }) => (
        <TableCell key={field} align="right">
          <TextField
            type="number"
            size="small"
            value={line[field]}
            onChange={(event) => setLine(index, { [field]: event.target.value })}
            slotProps={{ htmlInput: { min: 0, style: { textAlign: 'right' }, 'aria-label': label } }}
          />
        </TableCell>
      ))}
      <TableCell>
        <TextField
          size="small"
          fullWidth
          value={line.description}
          onChange={(event) => setLine(index, { description: event.target.value })}
          slotProps={{ htmlInput: { 'aria-label': '항목 적요' } }}
        />
      </TableCell>
      <TableCell>
        <IconButton color="error" size="small" aria-label="행 삭제" disabled={!removable} onClick={() => removeLine(index)}>
          <DeleteIcon fontSize="small" />
        </IconButton>
      </TableCell>
    </TableRow>
  );
});
