// One journal entry in detail: its date, description and amount, its lines,
// and the review switch.
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogTitle from '@mui/material/DialogTitle';
import Divider from '@mui/material/Divider';
import Typography from '@mui/material/Typography';
import { formatWonOrZero } from '../../lib/format';
import { useDialogActs } from '../../lib/useDialogActs';
import DataTable, { type DataTableColumn } from '../../components/DataTable';
import type { JournalDetailRow, JournalEntryRow } from '../../api/journal';
import ReviewButton from './ReviewButton';

const DETAIL_COLUMNS: DataTableColumn[] = [
  { id: 'account_code', label: '계정코드', align: 'center' },
  { id: 'account_name', label: '계정명', breakWords: true },
  { id: 'debit_amount', label: '차변', align: 'right' },
  { id: 'credit_amount', label: '대변', align: 'right' },
  { id: 'description', label: '적요', breakWords: true },
];

const moneyOrDash = (value: number) => (Number(value) > 0 ? formatWonOrZero(value) : '—');

const DETAIL_FORMATTERS = {
  debit_amount: moneyOrDash,
  credit_amount: moneyOrDash,
  description: (value: string) => value || '—',
};

export interface JournalDetailDialogProps {
  open: boolean;
  entry: JournalEntryRow | null;
  lines: readonly JournalDetailRow[];
  onClose: () => void;
  onSwitch: (id: number, approve: boolean) => Promise<void>;
}

export default function JournalDetailDialog({ open, entry, lines, onClose, onSwitch }: JournalDetailDialogProps) {
  useDialogActs(open);
  return (
    <Dialog open={open} onClose={onClose} maxWidth="md" fullWidth>
      <DialogTitle>분개장 상세 — {entry?.entry_number}</DialogTitle>
      <DialogContent>
        {entry && (
          <Box sx={{ mb: 2 }}>
            <Typography>
              <strong>날짜:</strong> {entry.entry_date}
            </Typography>
            <Typography>
              <strong>적요:</strong> {entry.description}
            </Typography>
            <Typography>
              <strong>금액:</strong> {formatWonOrZero(entry.total_amount)}
            </Typography>
          </Box>
        )}
        <Divider sx={{ mb: 2 }} />
        <DataTable columns={DETAIL_COLUMNS} data={lines} formatters={DETAIL_FORMATTERS} />
      </DialogContent>
      <DialogActions>
        {entry && (
          <ReviewButton
            entry={entry}
            size="medium"
            onSwitch={(approve) => onSwitch(entry.id, approve)}
          />
        )}
        <Button onClick={onClose}>닫기</Button>
      </DialogActions>
    </Dialog>
  );
}
