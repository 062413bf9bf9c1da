// How the text of a table cell may wrap. Days, entry numbers and money stay on
// one line; a name or memo written without spaces, longer than the room left
// to its column, breaks inside its cell instead of pushing the row, and the
// figures and buttons after it, out of view (words up to a few characters long
// still break only between words).
export const NO_WRAP = { whiteSpace: 'nowrap' } as const;
export const BREAK_WORDS = { overflowWrap: 'anywhere', minWidth: '5em' } as const;
