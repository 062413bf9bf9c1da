// One click, one request: a button that writes runs its action at most once at
// a time. A second click while the first is still waiting for its reply (a
// double-click, or an impatient click on a slow book) is dropped at once.
import { useState } from 'react';

/** Wraps an action so that a call while an earlier call still runs does nothing and answers undefined. */
export type Guard = <A extends unknown[], T>(action: (...args: A) => T | Promise<T>) => (...args: A) => Promise<T | undefined>;

/**
 * The guard without React: `onBusy` hears when a run starts and ends. The
 * running mark is set before the action starts, so a second call in the same
 * tick is already refused; a failure releases it and reaches the caller.
 */
export function singleFlight(onBusy: (busy: boolean) => void = () => undefined): Guard {
  let running = false;
  return (action) =>
    async (...args) => {
      if (running) return undefined;
      running = true;
      onBusy(true);
      try {
        return await action(...args);
      } finally {
        running = false;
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

/** A screen's writing buttons: one guarded action at a time, and the busy flag to draw it. */
export function useSingleFlight(): SingleFlight {
  const [busy, setBusy] = useState(false);
  // One running mark for the life of the screen (React keeps `setBusy` the same).
  const [guard] = useState(() => singleFlight(setBusy));
  return { busy, guard };
}
