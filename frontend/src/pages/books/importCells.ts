// Reading the amount of an imported sheet row: whole or not at all.

// A text amount: an optional sign, then the digits, either in one run or in
// groups of three after the first (1 to 3) digits, each group set off by one
// comma or one blank (spreadsheet programs write a no-break or a narrow
// no-break space there); then an optional decimal fraction and an optional 원.
// `\s` covers every Unicode space, the no-break ones included.
const TEXT_AMOUNT = /^([+-]?)(\d+|\d{1,3}(?:[,\s]\d{3})+)?(\.\d+)?\s*원?$/u;

// "1.250" is 1,250 written with dots between the groups as often as it is 1.25;
// a few won less or a thousand times less, either reading is a wrong figure.
const DOTTED_THOUSANDS = /^[+-]?[1-9]\d{0,2}\.\d{3}$/u;

/**
 * The amount of an import row. A number cell (a formula's stored value too) as
 * it is. A text cell is read whole: blanks around it, commas or blanks between
 * groups of three digits and a trailing 원 fall away; "1,250,000원" and
 * "1 250 000" are 1250000, "1250000.5" keeps its fraction and "-5000" its sign
 * (the server refuses amounts that are not greater than 0). Anything else left
 * over (만, dots between groups, letters, a misplaced separator) makes it no
 * amount: null, as is an empty or missing cell.
 */
export function importAmount(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value !== 'string') return null;
  const text = value.trim();
  const parts = TEXT_AMOUNT.exec(text);
  if (!parts || DOTTED_THOUSANDS.test(text.replace(/\s*원$/u, ''))) return null;
  const [, sign, digits = '', fraction = ''] = parts;
  if (digits === '' && fraction === '') return null;
  return Number(`${sign}${digits.replace(/[,\s]/gu, '')}${fraction}`);
}
