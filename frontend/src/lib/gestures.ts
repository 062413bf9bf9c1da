// One press, one action, as a hand presses: the presses of one gesture (a
// double-click, an impatient burst at one spot, a key pressed twice or held)
// activate at most one action. Once a press of a gesture has run an action, the
// later presses of that gesture are stopped before the page sees them, so they
// activate nothing else: not the control that gets focus back when a dialog
// closes, not what lies under the pointer once a dialog or a row is gone.
//
// Presses are followed by the input events' own time stamps, press to press:
// the time the input happened, not the time a listener ran, so a page that
// stalls between two presses does not split them. A press at another spot, a
// press after a pause longer than a double-click's span, another key, typed text, and an
// activation without a press (assistive technology, `element.click()`) are not
// part of an acting gesture and act as usual. A modal question that an action
// asks (a confirmation box, a prompt) holds the page while the hand answers it:
// that wait is no pause of the hand, so its gesture goes on from the answer.

/** The longest pause between two presses of one gesture, by their time stamps. */
export const GESTURE_SPAN_MS = 500;
/** How far from the previous press a press of the same gesture may land, in CSS pixels. */
export const GESTURE_REACH_PX = 10;

/** Where a press lands: a point on the screen, or a key. */
export type Spot = { x: number; y: number } | { key: string };

const sameSpot = (a: Spot, b: Spot) =>
  'key' in a || 'key' in b
    ? 'key' in a && 'key' in b && a.key === b.key
    : Math.abs(a.x - b.x) <= GESTURE_REACH_PX && Math.abs(a.y - b.y) <= GESTURE_REACH_PX;

interface Gesture {
  spot: Spot;
  /** The time stamp of its newest press. */
  last: number;
  acted: boolean;
  /** Its actions still running: a press at its spot meanwhile goes on the gesture, however late. */
  running: number;
}

/** What an action that marked its gesture says of itself later. */
export interface Act {
  /** It did nothing after all: the gesture's next press acts. */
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

export class Gestures {
  private gesture: Gesture | undefined;
  /** Whether the events that follow the newest pointer press are stopped. */
  private pointerStopped = false;
  /** The keys whose release is stopped, their press having been. */
  private readonly keysStopped = new Set<string>();

  /**
   * A press at `spot` whose input happened at `timeStamp`: it goes on the
   * gesture when it follows its previous press at that spot within the span,
   * else it begins a new one. Answers whether the press is to be stopped: its
   * gesture has already run an action.
   */
  press(spot: Spot, timeStamp: number): boolean {
    const going = this.gesture;
    if (going && (going.running > 0 || timeStamp - going.last <= GESTURE_SPAN_MS) && sameSpot(going.spot, spot)) {
      going.spot = spot;
      going.last = timeStamp;
      return going.acted;
    }
    this.gesture = { spot, last: timeStamp, acted: false, running: 0 };
    return false;
  }

  /** Text was typed: the next press begins a new gesture. */
  typed() {
    this.gesture = undefined;
  }

  /**
   * An action runs: the gesture of the newest press has acted, and its later
   * presses are stopped; until the action ends, so are the presses at its spot
   * however late they come (the button refuses them anyway). Answers how to say
   * that it ended, or that it did nothing after all (a question declined, a
   * form refused), so that the next press acts however soon it follows.
   */
  acted(): Act {
    const going = this.gesture;
    if (!going) return { undo: () => undefined, end: () => undefined };
    going.acted = true;
    going.running += 1;
    let ended = false;
    return {
      undo: () => {
        going.acted = false;
      },
      end: () => {
        if (!ended) going.running -= 1;
        ended = true;
      },
    };
  }

  /**
   * Asks a modal question for the action of the newest gesture and answers its
   * answer; the gesture goes on from the moment the answer came (`now`: the
   * page's clock, the one its events are stamped by).
   */
  ask<T>(question: () => T, now: () => number = () => performance.now()): T {
    const going = this.gesture;
    try {
      return question();
    } finally {
      if (going && this.gesture === going) going.last = Math.max(going.last, now());
    }
  }

  /** Follows the presses and keys of `page` from its capture phase; answers how to stop. */
  listen(page: Document): () => void {
    const stop = (event: Event) => {
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    const onPointerDown = (event: PointerEvent) => {
      this.pointerStopped = this.press({ x: event.clientX, y: event.clientY }, event.timeStamp);
      if (this.pointerStopped) stop(event);
    };
    // Only the pointer's own events: a click made by a key, by assistive technology or by
    // `element.click()` counts no presses (`detail` 0), and belongs to no pointer press.
    const onPointerFollower = (event: MouseEvent) => {
      if (this.pointerStopped && (event.type !== 'click' || event.detail > 0)) stop(event);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (this.press({ key: event.key }, event.timeStamp)) {
        this.keysStopped.add(event.key);
        stop(event);
      } else this.keysStopped.delete(event.key);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (this.keysStopped.delete(event.key)) stop(event);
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
    ];
    for (const [type, listener] of listeners) page.addEventListener(type, listener as EventListener, true);
    return () => {
      for (const [type, listener] of listeners) page.removeEventListener(type, listener as EventListener, true);
    };
  }
}

/** The page's gestures: the app follows them from its start (`gestures.listen(document)`). */
export const gestures = new Gestures();

/** The browser's confirmation box, asked for the gesture whose action asks it. */
export const confirmed = (question: string) => gestures.ask(() => window.confirm(question));

/** The browser's prompt, asked for the gesture whose action asks it. */
export const prompted = (question: string) => gestures.ask(() => window.prompt(question));
