// What the four summary screens share: the offering and expense rows they
// read, the grouping and sums they compute in the browser, the two date
// fields of the period screens, their total cards and their buttons.
import { useState, type ReactNode } from 'react';
import Box from '@mui/material/Box';
import Card from '@mui/material/Card';
import CardContent from '@mui/material/CardContent';
import Paper from '@mui/material/Paper';
import Typography from '@mui/material/Typography';
import OneLineText from '../../components/OneLineText';
import ExcelExportButton from '../../components/excel/ExcelExportButton';
import ReadOnlyImportButton from '../../components/excel/ReadOnlyImportButton';
import type { ExportColumn } from '../../components/excel/exportWorkbook';
import DateRangeFields from '../../components/period/DateRangeFields';
import { useOpeningRange } from '../../components/period/useOpeningRange';
import { figureText } from '../../components/loadingTexts';
import type { DateRange } from '../../lib/dates';
import { errorDetail } from '../../lib/errors';
import { formatWon } from '../../lib/format';
import { useLoad } from '../../lib/useLoad';
import { donationsOf, type DonationRow } from '../../api/donations';
import { expensesOf, type ExpenseRow } from '../../api/expenses';

export interface Books {
  donations: DonationRow[];
  expenses: ExpenseRow[];
}

export type AccountGroup = {
  account_name: string | null;
  amount: number;
  count: number;
};

export const MONTH_NAMES = Array.from({ length: 12 }, (_, k) => `${k + 1}월`);

export const GREEN = '#2e7d32';
export const RED = '#c62828';
export const BLUE = '#1565c0';
export const LIGHT_GREEN = '#81c784';
export const LIGHT_RED = '#e57373';

/** A row's amount as a number (0 when it is not one). */
export function amountOf(row: { amount?: unknown }): number {
  const n = Number(row?.amount);
  return Number.isFinite(n) ? n : 0;
}

export function sumAmounts(rows: readonly { amount?: unknown }[]): number {
  return rows.reduce((total, row) => total + amountOf(row), 0);
}

/** Sums and counts per account name, in the order the names first appear. */
export function groupByAccount(rows: readonly { account_name?: string | null; amount?: unknown }[]): AccountGroup[] {
  const groups = new Map<string | null, AccountGroup>();
  for (const row of rows) {
    const name = row.account_name ?? null;
    let group = groups.get(name);
    if (!group) {
      group = { account_name: name, amount: 0, count: 0 };
      groups.set(name, group);
    }
    group.amount += amountOf(row);
    group.count += 1;
  }
  return [...groups.values()];
}

/** Every offering, then every expense, of the range (no limit: the replies hold the whole range). */
export async function fetchBooks(startDate: string, endDate: string): Promise<Books> {
  const params = { start_date: startDate, end_date: endDate };
  const donations = await donationsOf(params);
  const expenses = await expensesOf(params);
  return { donations, expenses };
}

const pad = (n: number) => String(n).padStart(2, '0');

/** First and last day of a month of the calendar (leap years included). */
export function monthRange(year: number, month: number): { startDate: string; endDate: string } {
  const last = new Date(year, month, 0).getDate();
  return { startDate: `${year}-${pad(month)}-01`, endDate: `${year}-${pad(month)}-${pad(last)}` };
}

/** Height in px of a bar of the screens' own charts: none for nothing, else at least `floor`. */
export function barHeight(value: number, peak: number, scale: number, floor: number): number {
  return value > 0 ? Math.max((value / peak) * scale, floor) : 0;
}

/** The largest of the values, at least 1 (the bars divide by it). */
export function peakOf(values: readonly number[]): number {
  return Math.max(1, ...values);
}

/** The import and export buttons side by side; `loading`: the figures exported are still loading. */
export function SummaryButtons({
  data,
  columns,
  filename,
  loading,
}: {
  data: readonly Record<string, unknown>[];
  columns: readonly ExportColumn[];
  filename: string;
  loading: boolean;
}) {
  return (
    <Box sx={{ display: 'flex', gap: 1, alignItems: 'center' }}>
      <ReadOnlyImportButton />
      <ExcelExportButton data={data} columns={columns} filename={filename} loading={loading} />
    </Box>
  );
}

/** A total of a summary screen, on the card's own background where one is given; grey words while it loads. */
export function TotalCard(props: { title: string; amount: number; color: string; background?: string; loading?: boolean }) {
  const { title, amount, color, background, loading = false } = props;
  return (
    <Card sx={background === undefined ? undefined : { bgcolor: background }}>
      <CardContent>
        <Typography variant="body2" color="text.secondary" gutterBottom>
          {title}
        </Typography>
        <OneLineText variant="h5" sx={{ fontWeight: 'bold', color: loading ? 'text.disabled' : color }}>
          {figureText(loading, formatWon(amount))}
        </OneLineText>
      </CardContent>
    </Card>
  );
}

export function ScreenTitle({ children }: { children: ReactNode }) {
  return (
    <Typography variant="h5" component="h1" sx={{ fontWeight: 'bold', mb: 3 }}>
      {children}
    </Typography>
  );
}

const NO_BOOKS: Books = { donations: [], expenses: [] };

const readBooks = (range: DateRange) => fetchBooks(range.startDate, range.endDate);

/**
 * The two date fields of the period screens: filled from the data period on
 * opening, and every change to a complete range reloads (put in order for the
 * request only). Only the books of the fields' period are handed out, none
 * while they load. `failure` opens the text of a failed load, which is logged
 * and returned as `loadFailure`.
 */
export function usePeriodBooks(failure: string) {
  const [startDate, setStartDate] = useState('');
  const [endDate, setEndDate] = useState('');
  const range = useOpeningRange(startDate, endDate, setStartDate, setEndDate);
  const loaded = useLoad(range, readBooks, NO_BOOKS, failure);
  const loadFailure = loaded.error ? `${failure} ${errorDetail(loaded.error)}` : '';
  return { startDate, endDate, setStartDate, setEndDate, books: loaded.data, loading: loaded.loading, loadFailure };
}

export function DateFields({
  startDate,
  endDate,
  onStart,
  onEnd,
}: {
  startDate: string;
  endDate: string;
  onStart: (value: string) => void;
  onEnd: (value: string) => void;
}) {
  return (
    <Paper sx={{ p: 2, mb: 3, display: 'flex', gap: 2, flexWrap: 'wrap' }}>
      <DateRangeFields startDate={startDate} endDate={endDate} onStart={onStart} onEnd={onEnd} />
    </Paper>
  );
}

/** Legend of the screens' own bar charts. */
export function BarLegend() {
  const dot = (color: string) => ({ width: 14, height: 14, bgcolor: color, borderRadius: '2px' });
  return (
    <Box sx={{ display: 'flex', justifyContent: 'center', gap: 3, mt: 2 }}>
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 1 }}>
        <Box sx={dot(LIGHT_GREEN)} />
        <Typography variant="body2">수입</Typography>
      </Box>
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 1 }}>
        <Box sx={dot(LIGHT_RED)} />
        <Typography variant="body2">지출</Typography>
      </Box>
    </Box>
  );
}
