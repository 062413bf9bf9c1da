// One click, one request, as a hand clicks: a button that writes runs its
// action at most once for one gesture. A click while the action still waits
// for its reply is dropped, and so is every click that follows its end before
// the hand has paused: a double-click or an impatient burst that goes on after
// a quick reply lands on a dialog still fading out with its form filled, on the
// next row moved under the pointer, or on the same button again.
import { useState } from 'react';

/** How long the clicks must have paused after a run before the next one runs: a double-click's span. */
export const HAND_PAUSE_MS = 500;

/** Wraps an action so that a call while an earlier call runs, or before the hand paused after it, does nothing and answers undefined. */
export type Guard = <A extends unknown[], T>(action: (...args: A) => T | Promise<T>) => (...args: A) => Promise<T | undefined>;

/**
 * The guard without React: `onBusy` hears when a run starts and ends. The
 * running mark is set before the action starts, so a second call in the same
 * tick is already refused; a failure reaches the caller. After a run ends,
 * whatever its outcome, calls stay refused until none has come for
 * `pauseMs`: each refused call starts the pause again.
 */
export function singleFlight(onBusy: (busy: boolean) => void = () => undefined, pauseMs = HAND_PAUSE_MS): Guard {
  let running = false;
  let pause: ReturnType<typeof setTimeout> | undefined;
  const holdForPause = () => {
    clearTimeout(pause);
    pause = setTimeout(() => {
      pause = undefined;
    }, pauseMs);
  };
  return (action) =>
    async (...args) => {
      if (running) return undefined;
      if (pause !== undefined) {
        holdForPause();
        return undefined;
      }
      running = true;
      onBusy(true);
      try {
        return await action(...args);
      } finally {
        running = false;
        holdForPause();
        onBusy(false);
      }
    };
}

export interface SingleFlight {
  /** Whether a guarded action runs: the screen disables its writing buttons meanwhile. */
  busy: boolean;
  /** Guards an action; every action guarded by one screen's hook shares the one running mark. */
  guard: Guard;
}

/** A screen's writing buttons: one guarded action a gesture, and the busy flag to draw it. */
export function useSingleFlight(): SingleFlight {
  const [busy, setBusy] = useState(false);
  // One running mark for the life of the screen (React keeps `setBusy` the same).
  const [guard] = useState(() => singleFlight(setBusy));
  return { busy, guard };
}
