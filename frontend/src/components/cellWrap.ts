// How the text of a table cell may wrap. Days, entry numbers and money stay on
// one line; a name or memo written without spaces, longer than the room left
// to its column, breaks inside its cell instead of pushing the row, and the
// figures and buttons after it, out of view. Words as short as an ordinary
// name or item still break only between words, so they keep their one line.
export const NO_WRAP = { whiteSpace: 'nowrap' } as const;
const BREAK_WORDS = { overflowWrap: 'anywhere', minWidth: '5em' } as const;

/** The longest word, in characters, that is never broken inside. */
const WHOLE_WORD = 12;

/** The wrap of a cell of free text: its words longer than a short name may break anywhere. */
export function freeTextWrap(text: unknown) {
  const words = String(text ?? '').split(/\s+/);
  return words.some((word) => [...word].length > WHOLE_WORD) ? BREAK_WORDS : undefined;
}
