// One click, one request, as a hand clicks: a button that writes runs its
// action at most once for one gesture. A gesture is a train of presses at one
// spot, or of one key, with no pause between them as long as a double-click's
// span: a double-click, or an impatient burst that goes on after a quick reply
// onto a dialog still fading out, onto the next row moved under the pointer, or
// onto a button of the dialog that a stray press opened. A click while the
// action still waits for its reply, or for the answer to its question, is
// dropped as well. A press elsewhere, a pause, another key or typed text begins
// a new gesture, so a form refused and mended is sent on the next press. Print
// buttons take one print a gesture the same way.
import { useState } from 'react';

/** The longest pause between the presses of one gesture: a double-click's span. */
export const HAND_PAUSE_MS = 500;
/** How far from the gesture's first press a press of the same gesture may land. */
export const HAND_REACH_PX = 16;

/** Where a press lands: a point on the screen, or a key. */
export type Spot = { x: number; y: number } | { key: string };

const sameSpot = (a: Spot, b: Spot) =>
  'key' in a || 'key' in b
    ? 'key' in a && 'key' in b && a.key === b.key
    : Math.abs(a.x - b.x) <= HAND_REACH_PX && Math.abs(a.y - b.y) <= HAND_REACH_PX;

// Typing in these ends a gesture; a checkbox, a file or a colour picked does not.
const TYPED_INPUTS = new Set(['text', 'search', 'number', 'email', 'tel', 'url', 'password', 'date', 'month', 'week', 'time', 'datetime-local']);

const isTyping = (target: EventTarget | null) =>
  target instanceof HTMLTextAreaElement ||
  (target instanceof HTMLInputElement && TYPED_INPUTS.has(target.type)) ||
  (target instanceof HTMLElement && target.isContentEditable);

/** What a guarded run does: one of each a gesture. */
export type RunKind = 'write' | 'print';

/**
 * The hand's gestures on one page, and which of them has already started a
 * guarded run of each kind: one for all the page's guards, since a burst can
 * run from one button onto another. While a run is under way (waiting for its
 * reply, or for the user to answer its question) the presses at its spot stay
 * part of its gesture, however long, and the pause counts from its end.
 */
export class HandGestures {
  private gesture: { id: number; spot: Spot; last: number } | undefined;
  private made = 0;
  private readonly ranIn = new Map<RunKind, number>();
  private running = 0;

  constructor(private readonly now: () => number = () => performance.now()) {}

  /** A press at `spot`: it goes on the gesture when it follows it closely at its spot, or begins a new one. */
  press(spot: Spot) {
    const at = this.now();
    const going = this.gesture;
    if (going && (this.running > 0 || at - going.last < HAND_PAUSE_MS) && sameSpot(going.spot, spot)) going.last = at;
    else this.gesture = { id: (this.made += 1), spot, last: at };
  }

  /** Typed text: what the hand presses next begins a new gesture. */
  end() {
    this.gesture = undefined;
  }

  /**
   * Starts a guarded run of `kind` unless the gesture of the newest press
   * already started one, however long ago that press was: a file picked or a
   * print ended late still belongs to the press that asked for it. Answers how
   * to end the run, or undefined when refused. After typed text, or with no
   * press yet, a call always runs.
   */
  begin(kind: RunKind): (() => void) | undefined {
    const going = this.gesture;
    if (going) {
      if (this.ranIn.get(kind) === going.id) return undefined;
      this.ranIn.set(kind, going.id);
    }
    this.running += 1;
    return () => {
      this.running -= 1;
      if (going && this.gesture === going) going.last = Math.max(going.last, this.now());
    };
  }

  /** Follows the presses, keys and typing of `page`; answers how to stop. */
  listen(page: Document): () => void {
    const onPointer = (event: PointerEvent) => this.press({ x: event.clientX, y: event.clientY });
    const onKey = (event: KeyboardEvent) => this.press({ key: event.key });
    const onInput = (event: Event) => {
      if (isTyping(event.target)) this.end();
    };
    // Captured, so a handler that stops the event does not hide the press.
    const options = { capture: true, passive: true };
    page.addEventListener('pointerdown', onPointer, options);
    page.addEventListener('keydown', onKey, options);
    page.addEventListener('input', onInput, options);
    return () => {
      page.removeEventListener('pointerdown', onPointer, options);
      page.removeEventListener('keydown', onKey, options);
      page.removeEventListener('input', onInput, options);
    };
  }
}

/** The page's gestures, followed from the start. */
export const hand = new HandGestures();
if (typeof document !== 'undefined') hand.listen(document);

/** Wraps an action so that a call while an earlier call runs, or from a gesture that already ran one of its kind, does nothing and answers undefined. */
export type Guard = <A extends unknown[], T>(action: (...args: A) => T | Promise<T>) => (...args: A) => Promise<T | undefined>;

/**
 * The guard without React: `onBusy` hears when a run starts and ends. The
 * running mark is set before the action starts, so a second call in the same
 * tick is already refused; a failure reaches the caller.
 */
export function singleFlight(
  onBusy: (busy: boolean) => void = () => undefined,
  kind: RunKind = 'write',
  gestures: HandGestures = hand,
): Guard {
  let running = false;
  return (action) =>
    async (...args) => {
      if (running) return undefined;
      const end = gestures.begin(kind);
      if (!end) return undefined;
      running = true;
      onBusy(true);
      try {
        return await action(...args);
      } finally {
        running = false;
        end();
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

/** A screen's writing buttons (or a print button): one guarded action a gesture, and the busy flag to draw it. */
export function useSingleFlight(kind: RunKind = 'write'): SingleFlight {
  const [busy, setBusy] = useState(false);
  // One running mark for the life of the screen (React keeps `setBusy` the same).
  const [guard] = useState(() => singleFlight(setBusy, kind));
  return { busy, guard };
}
