import { cellOf, type Row } from './rows';

const keyText = (row: Row, key: string) => {
  const value = cellOf(row, key);
  return value === undefined || value === null || value === '' ? '' : String(value);
};
const rowId = (row: Row) => Number(cellOf(row, 'id')) || 0;

function sortBy<T extends Row>(list: readonly T[] | null | undefined, key: string, direction: 1 | -1): T[] {
  return [...(list ?? [])].sort(
    (a, b) => direction * keyText(a, key).localeCompare(keyText(b, key)) || direction * (rowId(a) - rowId(b)),
  );
}

/** Newest first by the key's text; equal keys put the higher id first. */
export function sortNewestFirst<T extends Row>(list: readonly T[] | null | undefined, key = 'date'): T[] {
  return sortBy(list, key, -1);
}

/** Oldest first by the key's text; equal keys put the lower id first. */
export function sortOldestFirst<T extends Row>(list: readonly T[] | null | undefined, key = 'date'): T[] {
  return sortBy(list, key, 1);
}
