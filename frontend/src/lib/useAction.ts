// A button's action runs once at a time, and a dialog's form is sent once per
// opening. The phase is held in a plain variable, set before the action starts,
// so a second call in the same tick is already refused; React only draws it.
// Starting an action marks the press that started it as having acted, so the
// later presses of its gesture activate nothing (see `gestures`). An action that
// answers `false` did nothing (its form refused, its file dialog cancelled): the
// mark is taken back and the next press acts at once. So is a failure that
// reaches the guard. A question it asked keeps the mark, declined or not: the
// rest of the press that asked does not ask again.
import { useLayoutEffect, useState } from 'react';
import { gestures, type Gestures } from './gestures';
import { useDialogActs } from './useDialogActs';

/** ready: the next call runs; sending: a call runs; spent: a form that saved, until it opens again. */
export type Phase = 'ready' | 'sending' | 'spent';

/** Wraps an action: a call while not ready does nothing and answers undefined. */
export type Guard = <A extends unknown[], T>(action: (...args: A) => T | Promise<T>) => (...args: A) => Promise<T | undefined>;

export interface ActionGuard {
  phase: () => Phase;
  /** Ready again: a form opened anew. */
  rearm: () => void;
  /** Guards an action; when `spends` says so of its result the guard is spent, else ready again. A failure re-arms it and reaches the caller. */
  run: <A extends unknown[], T>(action: (...args: A) => T | Promise<T>, spends?: (result: T) => boolean) => (...args: A) => Promise<T | undefined>;
}

/** The guard without React: `onPhase` hears every change of phase. */
export function actionGuard(onPhase: (phase: Phase) => void = () => undefined, hand: Pick<Gestures, 'acted'> = gestures): ActionGuard {
  let phase: Phase = 'ready';
  // Counts the openings: a run that ends after its form was opened anew leaves the new one as it is.
  let opening = 0;
  const move = (next: Phase) => {
    phase = next;
    onPhase(next);
  };
  return {
    phase: () => phase,
    rearm: () => {
      opening += 1;
      move('ready');
    },
    run:
      (action, spends) =>
      async (...args) => {
        if (phase !== 'ready') return undefined;
        move('sending');
        const act = hand.acted();
        const openedAs = opening;
        const end = (next: Phase) => {
          act.end();
          if (openedAs === opening) move(next);
        };
        try {
          const result = await action(...args);
          if (result === false) act.undo();
          end(spends?.(result) ? 'spent' : 'ready');
          return result;
        } catch (failure) {
          act.undo();
          end('ready');
          throw failure;
        }
      },
  };
}

export interface Action {
  /** Whether the action runs: the screen disables its writing buttons meanwhile. */
  busy: boolean;
  /** Guards an action; every action guarded by one hook shares the one phase. */
  guard: Guard;
}

/** A screen's writing buttons, a delete, a switch, an export or a print: one run at a time. */
export function useAction(): Action {
  const [phase, setPhase] = useState<Phase>('ready');
  // One guard for the life of the screen (React keeps `setPhase` the same).
  const [guard] = useState(() => actionGuard(setPhase));
  return { busy: phase !== 'ready', guard: (action) => guard.run(action) };
}

export interface FormSubmit {
  /** Sending, or spent: the dialog's writing buttons are disabled. */
  busy: boolean;
  /** Whether a submit is on its way: the dialog does not close meanwhile. */
  sending: boolean;
  /** Guards the submit; it answers whether the form was saved, which spends the form until the dialog opens again. */
  submit: <A extends unknown[]>(action: (...args: A) => Promise<boolean>) => (...args: A) => Promise<boolean | undefined>;
}

/**
 * A dialog's form: one submit per opening; a refused or failed submit leaves it
 * ready at once. Opening and closing the dialog are actions of the press that
 * did it (`useDialogActs`).
 */
export function useFormSubmit(open: boolean): FormSubmit {
  const [phase, setPhase] = useState<Phase>('ready');
  const [guard] = useState(() => actionGuard(setPhase));
  useDialogActs(open);
  // Before the opened dialog is drawn, so it never shows a spent form's buttons.
  useLayoutEffect(() => {
    if (open) guard.rearm();
  }, [open, guard]);
  return {
    busy: phase !== 'ready',
    sending: phase === 'sending',
    submit: (action) => guard.run(action, (saved) => saved),
  };
}
