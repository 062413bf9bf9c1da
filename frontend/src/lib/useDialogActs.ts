// A dialog's opening and its closing are actions of the press that caused them
// (its opener, its save, 취소, Esc, the backdrop): the rest of that gesture, by
// pointer or key, lands on nothing that the dialog covers, focuses or uncovers,
// so a double-click on an opener leaves its dialog open, and the key that saved
// opens nothing again. Each act is over at once: the gesture holds its later
// presses only as long as it goes on.
import { useLayoutEffect, useRef } from 'react';
import { gestures } from './gestures';

/** Marks the newest press as having acted whenever `open` changes; before the change is drawn. */
export function useDialogActs(open: boolean) {
  const wasOpen = useRef(open);
  useLayoutEffect(() => {
    if (open !== wasOpen.current) gestures.acted().end();
    wasOpen.current = open;
  }, [open]);
}
