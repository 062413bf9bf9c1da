// A writing button of the budget and the receipt, pressed as a hand presses it (see ../doubleClick.mjs).
import { PLANS, pressAsAHand } from '../doubleClick.mjs';

pressAsAHand('a writing button of the budget and the receipt pressed as a hand presses it', PLANS);
