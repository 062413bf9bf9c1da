// A select box of an entry form whose first choice is empty ("선택하세요",
// "직접 입력"), then one choice per option by its id.
import type { ReactNode } from 'react';
import MenuItem from '@mui/material/MenuItem';
import TextField from '@mui/material/TextField';

export type FieldChange = (event: { target: { value: string } }) => void;

interface ChoiceFieldProps<T extends { id: number }> {
  label: string;
  value: string;
  onChange: FieldChange;
  emptyLabel: string;
  options: readonly T[];
  optionText: (option: T) => ReactNode;
}

export default function ChoiceField<T extends { id: number }>({
  label,
  value,
  onChange,
  emptyLabel,
  options,
  optionText,
}: ChoiceFieldProps<T>) {
  return (
    <TextField
      select
      fullWidth
      label={label}
      value={value}
      onChange={onChange}
      slotProps={{ select: { displayEmpty: true }, inputLabel: { shrink: true } }}
    >
      <MenuItem value="">{emptyLabel}</MenuItem>
      {options.map((option) => (
        <MenuItem key={option.id} value={String(option.id)}>
          {optionText(option)}
        </MenuItem>
      ))}
    </TextField>
  );
}
