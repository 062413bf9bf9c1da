import TextField from '@mui/material/TextField';
import type { SxProps, Theme } from '@mui/material/styles';

export interface DateRangeFieldsProps {
  startDate: string;
  endDate: string;
  onStart: (value: string) => void;
  onEnd: (value: string) => void;
  /** Style of each of the two fields (their width, where the screen sets one). */
  sx?: SxProps<Theme>;
}

/** The 시작일 and 종료일 fields of a period; the screen lays them out beside its other controls. */
export default function DateRangeFields({ startDate, endDate, onStart, onEnd, sx }: DateRangeFieldsProps) {
  const fields = [
    { label: '시작일', value: startDate, onChange: onStart },
    { label: '종료일', value: endDate, onChange: onEnd },
  ];
  return (
    <>
      {fields.map((field) => (
        <TextField
          key={field.label}
          label={field.label}
          type="date"
          size="small"
          value={field.value}
          onChange={(event) => field.onChange(event.target.value)}
          slotProps={{ inputLabel: { shrink: true } }}
          sx={sx}
        />
      ))}
    </>
  );
}
