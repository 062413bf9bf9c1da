// A writing button of the books, pressed as a hand presses it (see ../doubleClick.mjs).
import { BOOKS, pressAsAHand } from '../doubleClick.mjs';

pressAsAHand('a writing button of the books pressed as a hand presses it', BOOKS);
