// Rows as the tables, prints and orderings read them: any record whose cells
// are found by column id.
import type { ReactNode } from 'react';

/** A record shown by a table or print; its cells are read by column id. */
export type Row = object;

/** The cell of `row` under `id`. */
export function cellOf(row: object | null | undefined, id: string): unknown {
  return (row as Record<string, unknown> | null | undefined)?.[id];
}

/**
 * Shows one column's cells. The value is typed `never` so that a formatter may
 * name its own column's value type (`(amount: number) => ...`).
 */
export type CellFormatter<T> = (value: never, row: T) => ReactNode;

/** The cell of `row` under `id`, through the column's formatter when there is one. */
export function shownCell<T extends Row>(row: T, id: string, format?: CellFormatter<T>): ReactNode {
  const value = cellOf(row, id);
  return format ? (format as (value: unknown, row: T) => ReactNode)(value, row) : (value as ReactNode);
}

/** The text of a cell or a form field's stored value: a missing value is empty text. */
export function textOf(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}
