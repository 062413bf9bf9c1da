// One press, one action, as a hand presses: the presses of one gesture (a
// double-click, an impatient burst at one spot, a key pressed twice or held)
// activate at most one action. Once a press of a gesture has run an action, the
// later presses of that gesture are stopped before the page sees them, so they
// activate nothing else: not the control that gets focus back when a dialog
// closes, not what lies under the pointer once a dialog or a row is gone.
//
// Presses are followed by the input events' own time stamps, press to press,
// and by nothing else: the time the input happened, not the time a listener
// ran, so a page that stalls between two presses does not split them, and no
// other clock is set against them. A key held down repeats within the gesture
// of its press, however long it is held. A key that sets off the control that
// got the focus while a gesture went on (the button pressed, the field of a
// dialog it opened, the opener that a dialog it closed gives the focus back
// to) goes on that gesture too. A press at another spot, a press after a pause
// longer than a double-click's span, another key elsewhere, typed text, and an
// activation without a press (assistive technology, `element.click()`) are not
// part of an acting gesture and act as usual. A gesture whose action asked a
// question has acted, whatever the answer: its later presses are the same hand's
// press, not a new one, and the question is asked again only by a press of its own.
import span from './gestureSpan.json';

/**
 * The longest pause between two presses of one gesture, by their time stamps; the
 * window's questions and the tests read the same figure from `gestureSpan.json`.
 */
export const GESTURE_SPAN_MS: number = span.doublePressMs;
/** How far from the previous press a press of the same gesture may land, in CSS pixels. */
export const GESTURE_REACH_PX = 10;

/**
 * Where a press lands: a point on the screen, or a key; `sets` is the control a
 * key sets off (Enter, or Space outside a text field, on the focused element).
 */
export type Spot = { x: number; y: number } | { key: string; sets?: EventTarget | null };

interface Gesture {
  /** Where its newest press by the pointer landed. */
  point?: { x: number; y: number };
  /** Its newest key. */
  key?: string;
  /** The element that got the focus last while it went on. */
  focus?: EventTarget | null;
  /** The time stamp of its newest press. */
  last: number;
  /** When the page took that press, by the page's own clock: only ever a start for measuring a wait. */
  seen: number;
  /** When a question its action asked was answered, by the page's own clock. */
  answered?: number;
  acted: boolean;
  /** Its action asked a question: it has acted, whatever the answer. */
  asked: boolean;
  /** Its actions still running: a press at its spot meanwhile goes on the gesture, however late. */
  running: number;
}

/** What an action that marked its gesture says of itself later. */
export interface Act {
  /** It did nothing after all, and asked nothing: the gesture's next press acts. */
  undo: () => void;
  /** It has ended. */
  end: () => void;
}

// Typing in these parts two presses: a hand that typed in between did not press twice in one go.
const TYPED_INPUTS = new Set(['text', 'search', 'number', 'email', 'tel', 'url', 'password', 'date', 'month', 'week', 'time', 'datetime-local']);

const isTyping = (target: EventTarget | null) =>
  target instanceof HTMLTextAreaElement ||
  (target instanceof HTMLInputElement && TYPED_INPUTS.has(target.type)) ||
  (target instanceof HTMLElement && target.isContentEditable);

// What follows a pointer press, up to its click; a key's release.
const POINTER_FOLLOWERS = ['pointerup', 'mousedown', 'mouseup', 'click', 'dblclick', 'auxclick'] as const;

// Whether `spot` lands where the gesture goes on: within reach of its point, on its key,
// or by a key that sets off what got the focus while it went on.
const goesOn = (gesture: Gesture, spot: Spot) =>
  'key' in spot
    ? spot.key === gesture.key || (spot.sets != null && spot.sets === gesture.focus)
    : gesture.point !== undefined &&
      Math.abs(spot.x - gesture.point.x) <= GESTURE_REACH_PX &&
      Math.abs(spot.y - gesture.point.y) <= GESTURE_REACH_PX;

// Whether the page took a press (at `seen`, by its own clock) within the span after
// the gesture's question was answered.
const soonAfterAnswer = (gesture: Gesture, seen: number) =>
  gesture.answered !== undefined && seen - gesture.answered >= 0 && seen - gesture.answered <= GESTURE_SPAN_MS;

// The gesture's newest press so far, with when the page took it.
const newest = (gesture: Gesture, timeStamp: number, seen: number) => {
  if (timeStamp < gesture.last) return;
  gesture.last = timeStamp;
  gesture.seen = seen;
};

const place = (gesture: Gesture, spot: Spot) => {
  if ('key' in spot) gesture.key = spot.key;
  else gesture.point = { x: spot.x, y: spot.y };
};

export class Gestures {
  private gesture: Gesture | undefined;
  /** The keys held down, each with the gesture its press went on. */
  private readonly held = new Map<string, Gesture>();
  /** Whether the events that follow the newest pointer press are stopped. */
  private pointerStopped = false;
  /** The keys whose release is stopped, their press having been. */
  private readonly keysStopped = new Set<string>();
  /** When the page last got the keyboard back, by its own clock. */
  private keyboardBack = Number.NEGATIVE_INFINITY;
  /** The keys held in another window whose repeats reach the page, with when it took the newest. */
  private readonly orphans = new Map<string, number>();

  /**
   * A press at `spot` whose input happened at `timeStamp`: it goes on the
   * gesture when it follows its previous press at that spot within the span,
   * else it begins a new one. `seen` is when the page took it, by its own clock.
   * Answers whether the press is to be stopped: its gesture has already run an
   * action.
   */
  press(spot: Spot, timeStamp: number, seen = Number.NaN): boolean {
    const going = this.gesture;
    if (going && (going.running > 0 || timeStamp - going.last <= GESTURE_SPAN_MS || soonAfterAnswer(going, seen)) && goesOn(going, spot)) {
      place(going, spot);
      newest(going, timeStamp, seen);
      return going.acted;
    }
    this.gesture = { last: timeStamp, seen, acted: false, asked: false, running: 0 };
    place(this.gesture, spot);
    return false;
  }

  /**
   * A key is pressed, or repeats while held (`repeat`): a repeat goes on the
   * gesture of the key's press whatever its time, and never begins one. A
   * repeat of a press the page did not see acts on nothing when it comes as a
   * key held in a window's own question does: within the span after the page
   * got the keyboard back, or after the key's previous such repeat (by the
   * page's clock, `seen`). Any other one is a press whose release the page
   * missed (the browser takes it for a repeat), and counts as a press.
   * Answers whether the key is to be stopped.
   */
  key(spot: Extract<Spot, { key: string }>, timeStamp: number, repeat: boolean, seen = Number.NaN): boolean {
    const held = repeat ? this.held.get(spot.key) : undefined;
    if (held) {
      this.gesture = held;
      newest(held, timeStamp, seen);
      return held.acted;
    }
    if (repeat) {
      const after = Math.max(this.keyboardBack, this.orphans.get(spot.key) ?? Number.NEGATIVE_INFINITY);
      if (seen - after >= 0 && seen - after <= GESTURE_SPAN_MS) {
        this.orphans.set(spot.key, seen);
        return true;
      }
    }
    this.orphans.delete(spot.key);
    const stopped = this.press(spot, timeStamp, seen);
    if (this.gesture) this.held.set(spot.key, this.gesture);
    return stopped;
  }

  /** The page got the keyboard back (at `seen`, by its own clock), from a window's own question or another window. */
  keyboardReturned(seen: number) {
    this.keyboardBack = seen;
  }

  /** A key went up, or the page lost the keyboard: its repeats are over. */
  released(key?: string) {
    if (key === undefined) this.held.clear();
    else this.held.delete(key);
  }

  /** The focus moved to `target`: a key that sets it off goes on the gesture that goes on. */
  focused(target: EventTarget | null) {
    if (this.gesture) this.gesture.focus = target;
  }

  /** Text was typed: the next press begins a new gesture. */
  typed() {
    this.gesture = undefined;
  }

  /**
   * An action runs: the gesture of the newest press has acted, and its later
   * presses are stopped; until the action ends, so are the presses at its spot
   * however late they come (the button refuses them anyway). Answers how to say
   * that it ended, or that it did nothing after all (a form refused, a file
   * dialog cancelled), so that the next press acts however soon it follows; a
   * gesture that asked a question stays acted however it was answered.
   */
  acted(): Act {
    const going = this.gesture;
    if (!going) return { undo: () => undefined, end: () => undefined };
    going.acted = true;
    going.running += 1;
    let ended = false;
    return {
      undo: () => {
        if (!going.asked) going.acted = false;
      },
      end: () => {
        if (!ended) going.running -= 1;
        ended = true;
      },
    };
  }

  /**
   * A modal question (a confirmation box, a prompt, the print dialog) that an
   * action asks holds the page while the hand answers it: that wait is no pause
   * of the hand, so the gesture goes on from the answer. Its stamps cannot say
   * when that was (the page's clock and the events' may read apart), so two
   * durations do: the wait, measured on the page's clock from when the page
   * took the gesture's newest press, is added to that press's stamp; and a
   * press that the page takes within the span after the answer goes on the
   * gesture, as the presses a hand went on with while the question stood. The
   * answer settles the gesture's action: declined, it has still acted, so the
   * rest of the press that asked (a bounce, a second click) asks nothing again.
   */
  ask<T>(question: () => T, now: () => number = () => performance.now()): T {
    const going = this.gesture;
    try {
      return question();
    } finally {
      if (going && this.gesture === going) {
        const answered = now();
        going.last += Math.max(0, answered - going.seen);
        going.seen = answered;
        going.answered = answered;
        going.asked = true;
      }
    }
  }

  /** Follows the presses and keys of `page` from its capture phase; answers how to stop. */
  listen(page: Document): () => void {
    const stop = (event: Event) => {
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    const onPointerDown = (event: PointerEvent) => {
      this.pointerStopped = this.press({ x: event.clientX, y: event.clientY }, event.timeStamp, performance.now());
      if (this.pointerStopped) stop(event);
    };
    // Only the pointer's own events: a click made by a key, by assistive technology or by
    // `element.click()` counts no presses (`detail` 0), and belongs to no pointer press.
    const onPointerFollower = (event: MouseEvent) => {
      if (this.pointerStopped && (event.type !== 'click' || event.detail > 0)) stop(event);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      const sets = event.key === 'Enter' || (event.key === ' ' && !isTyping(event.target)) ? event.target : undefined;
      if (this.key({ key: event.key, sets }, event.timeStamp, event.repeat, performance.now())) {
        this.keysStopped.add(event.key);
        stop(event);
      } else this.keysStopped.delete(event.key);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      this.released(event.key);
      if (this.keysStopped.delete(event.key)) stop(event);
    };
    const onFocusIn = (event: FocusEvent) => this.focused(event.target);
    // A window's own question or another window took the keyboard: the keys held are let go there.
    const onBlur = (event: FocusEvent) => {
      if (event.target === page.defaultView) this.released();
    };
    const onInput = (event: Event) => {
      if (isTyping(event.target)) this.typed();
    };
    const listeners: [string, (event: never) => void][] = [
      ['pointerdown', onPointerDown],
      ['input', onInput],
      ...POINTER_FOLLOWERS.map((type): [string, (event: MouseEvent) => void] => [type, onPointerFollower]),
      ['keydown', onKeyDown],
      ['keyup', onKeyUp],
      ['focusin', onFocusIn],
    ];
    for (const [type, listener] of listeners) page.addEventListener(type, listener as EventListener, true);
    const onFocus = (event: FocusEvent) => {
      if (event.target === event.currentTarget) this.keyboardReturned(performance.now());
    };
    page.defaultView?.addEventListener('blur', onBlur);
    page.defaultView?.addEventListener('focus', onFocus);
    return () => {
      for (const [type, listener] of listeners) page.removeEventListener(type, listener as EventListener, true);
      page.defaultView?.removeEventListener('blur', onBlur);
      page.defaultView?.removeEventListener('focus', onFocus);
    };
  }
}

/** The page's gestures: the app follows them from its start (`gestures.listen(document)`). */
export const gestures = new Gestures();

/** The browser's confirmation box, asked for the gesture whose action asks it. */
export const confirmed = (question: string) => gestures.ask(() => window.confirm(question));

/** The browser's prompt, asked for the gesture whose action asks it. */
export const prompted = (question: string) => gestures.ask(() => window.prompt(question));
