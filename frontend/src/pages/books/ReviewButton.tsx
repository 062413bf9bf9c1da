// The journal's review switch: 검토완료 on an entry under review, 검토취소 on a reviewed one.
// It stays off until the switch it sent has been answered.
import Button from '@mui/material/Button';
import type { JournalEntryRow } from '../../api/journal';
import { useAction } from '../../lib/useAction';

interface ReviewButtonProps {
  entry: Pick<JournalEntryRow, 'is_approved'>;
  size: 'small' | 'medium';
  onSwitch: (approve: boolean) => Promise<void>;
}

export default function ReviewButton({ entry, size, onSwitch }: ReviewButtonProps) {
  const { busy, guard } = useAction();
  const send = guard(onSwitch);
  return Number(entry.is_approved) ? (
    <Button size={size} variant="outlined" color="warning" disabled={busy} onClick={() => void send(false)}>
      검토취소
    </Button>
  ) : (
    <Button size={size} variant="contained" color="success" disabled={busy} onClick={() => void send(true)}>
      검토완료
    </Button>
  );
}
