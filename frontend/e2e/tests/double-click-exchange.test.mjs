// A writing button of Excel and the system settings, pressed as a hand presses it (see ../doubleClick.mjs).
import { EXCHANGE, pressAsAHand } from '../doubleClick.mjs';

pressAsAHand('a writing button of Excel and the system settings pressed as a hand presses it', EXCHANGE);
