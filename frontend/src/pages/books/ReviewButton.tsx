// The journal's review switch: 검토완료 on an entry under review, 검토취소 on a reviewed one.
import Button from '@mui/material/Button';
import type { JournalEntryRow } from '../../api/journal';

interface ReviewButtonProps {
  entry: Pick<JournalEntryRow, 'is_approved'>;
  size: 'small' | 'medium';
  onSwitch: (approve: boolean) => void;
}

export default function ReviewButton({ entry, size, onSwitch }: ReviewButtonProps) {
  return Number(entry.is_approved) ? (
    <Button size={size} variant="outlined" color="warning" onClick={() => onSwitch(false)}>
      검토취소
    </Button>
  ) : (
    <Button size={size} variant="contained" color="success" onClick={() => onSwitch(true)}>
      검토완료
    </Button>
  );
}
