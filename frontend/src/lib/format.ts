// Korean number and money texts. A negative zero is written as 0.
// ("negative" is newer than the TypeScript library this project targets.)
const noNegativeZero = { signDisplay: 'negative' } as unknown as Intl.NumberFormatOptions;
const numberFormat = new Intl.NumberFormat('ko-KR', { maximumFractionDigits: 3, ...noNegativeZero });
const wholeFormat = new Intl.NumberFormat('ko-KR', { maximumFractionDigits: 0, ...noNegativeZero });

export function formatNumber(value: number): string {
  return numberFormat.format(value);
}

/** Money with the suffix 원; the value is a number. */
export function formatWon(value: number): string {
  return `${formatNumber(value)}원`;
}

/** Money with the suffix 원; a missing or zero value is 0원. */
export function formatWonOrZero(value: number | null | undefined): string {
  return value ? formatWon(value) : '0원';
}

/** Whole won: the value read as a number (else 0), rounded, no fraction digits. */
export function formatWholeWon(value: unknown): string {
  const n = Number(value);
  return `${wholeFormat.format(Number.isFinite(n) ? Math.round(n) : 0)}원`;
}

/** Short money text for cards and chart axes: 억 or 만, no 원. */
export function formatShortWon(value: number): string {
  if (value >= 100_000_000) return `${(value / 100_000_000).toFixed(1)}억`;
  if (value >= 10_000) return `${Math.round(value / 10_000)}만`;
  return formatNumber(value);
}
