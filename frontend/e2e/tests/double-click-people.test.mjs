// A writing button of the accounts, the members and the church, pressed as a hand presses it (see ../doubleClick.mjs).
import { PEOPLE, pressAsAHand } from '../doubleClick.mjs';

pressAsAHand('a writing button of the accounts, the members and the church pressed as a hand presses it', PEOPLE);
