import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { GESTURE_REACH_PX, GESTURE_SPAN_MS, gestures, Gestures } from './gestures';
import { actionGuard } from './useAction';

// A page with buttons at one spot, as after a save: 등록 (an action, answered at
// once) and the opener that gets focus back, or moves under the pointer, once the
// dialog is gone; 저장, an action that gives the focus back to the opener as a
// closing dialog does; 거절, a form that refuses, so it does nothing and asks
// nothing; 질문, whose question (the browser's confirmation box) is answered yes;
// 삭제, whose question is answered 취소; and 백업, whose reply comes when the test
// says so. The browser's own part is played here: a press is pointerdown,
// mousedown, pointerup, mouseup and a click; Enter activates on its keydown (and
// on each repeat of a held key), Space on its keyup, unless the key's event was
// cancelled. The page takes each event when it happens: its clock reads the
// event's stamp.
function page(hand = new Gestures()) {
  const stopListening = hand.listen(document);
  const guard = actionGuard(() => undefined, hand);
  const counts = { submits: 0, opens: 0, refused: 0, asked: 0 };
  const clock = { reply: () => undefined as void, page: 0 };
  vi.spyOn(performance, 'now').mockImplementation(() => clock.page);
  const [submit, opener, refuse, question, remove, slow, save] = [0, 1, 2, 3, 4, 5, 6].map(() => document.createElement('button'));
  vi.spyOn(window, 'confirm').mockImplementation((message) => ((counts.asked += 1), message !== '삭제'));
  const ask = (message: string) => hand.ask(() => window.confirm(message));
  slow.addEventListener('click', () => void guard.run(() => new Promise<void>((resolve) => (clock.reply = resolve)))());
  question.addEventListener('click', () => void guard.run(() => ask('질문'))());
  remove.addEventListener('click', () => void guard.run(() => ask('삭제'))());
  submit.addEventListener('click', () => void guard.run(() => (counts.submits += 1))());
  save.addEventListener('click', () => void guard.run(() => ((counts.submits += 1), opener.focus()))());
  opener.addEventListener('click', () => (counts.opens += 1));
  refuse.addEventListener('click', () => void guard.run(() => ((counts.refused += 1), false))());
  const field = Object.assign(document.createElement('input'), { type: 'text' });
  document.body.append(submit, opener, refuse, question, remove, slow, save, field);
  const targets = { submit, opener, refuse, question, remove, slow, save, text: document.body };
  const takenAt = (t: number) => (clock.page = t);
  const at = <E extends Event>(event: E, timeStamp: number) => {
    Object.defineProperty(event, 'timeStamp', { value: timeStamp });
    return event;
  };
  const Pointer = typeof PointerEvent === 'function' ? PointerEvent : MouseEvent;
  return {
    counts,
    clock,
    stopListening,
    press(on: keyof typeof targets, t: number, x = 100, y = 50) {
      const target = targets[on];
      const init = { bubbles: true, cancelable: true, clientX: x, clientY: y };
      takenAt(t);
      target.dispatchEvent(at(new Pointer('pointerdown', init), t));
      target.dispatchEvent(at(new MouseEvent('mousedown', init), t));
      takenAt(t + 10);
      target.dispatchEvent(at(new Pointer('pointerup', init), t + 10));
      target.dispatchEvent(at(new MouseEvent('mouseup', init), t + 10));
      target.dispatchEvent(at(new MouseEvent('click', { ...init, detail: 1 }), t + 10));
    },
    /** A key pressed and released; held: its press only, or (`repeat`) one repeat of it. */
    key(on: keyof typeof targets, key: string, t: number, held?: 'down' | 'repeat') {
      const target = targets[on];
      const init = { bubbles: true, cancelable: true, key, repeat: held === 'repeat' };
      const down = at(new KeyboardEvent('keydown', init), t);
      takenAt(t);
      if (target.dispatchEvent(down) && key === 'Enter') target.click();
      if (held) return;
      takenAt(t + 30);
      const up = at(new KeyboardEvent('keyup', init), t + 30);
      if (target.dispatchEvent(up) && key === ' ') target.click();
    },
    script: (on: keyof typeof targets) => targets[on].click(),
    keyboardBack: (t: number) => (takenAt(t), window.dispatchEvent(new FocusEvent('focus'))),
    type: () => field.dispatchEvent(new Event('input', { bubbles: true })),
  };
}

type Page = ReturnType<typeof page>;
/** The quick reply lands before the next step. */
const answered = () => new Promise((resolve) => setTimeout(resolve));
type Step = (page: Page) => void;

const burst = (from: number, until: number, every: number, step: (t: number) => Step) =>
  Array.from({ length: Math.floor((until - from) / every) + 1 }, (_, k) => step(from + k * every));

/** Enter held on `on` from `from` until `until`: its first repeat 660 ms after the press, then every 40 ms, as X repeats a key. */
const heldEnter = (on: 'submit' | 'save' | 'opener', from: number, until: number, repeatsOn = on): Step[] => [
  (p) => p.key(on, 'Enter', from, 'down'),
  ...burst(from + 660, until, 40, (t) => (p) => p.key(repeatsOn, 'Enter', t, 'repeat')),
];

describe('the presses of a gesture that has acted', () => {
  let current: Page;
  beforeEach(() => {
    current = page();
  });
  afterEach(() => {
    current.stopListening();
    document.body.replaceChildren();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  // What the presses after 등록 run: a press of the same gesture activates nothing, a deliberate one acts.
  it.each<{ name: string; steps: Step[]; submits: number; opens: number; refused?: number; asked?: number }>([
    { name: 'a double-click: the second press lands on the opener', steps: [(p) => p.press('submit', 0), (p) => p.press('opener', 120)], submits: 1, opens: 0 },
    {
      name: 'a burst every 40 ms for a second, onto what lies beneath',
      steps: [(p) => p.press('submit', 0), ...burst(40, 1000, 40, (t) => (p) => p.press(t % 80 ? 'opener' : 'submit', t))],
      submits: 1,
      opens: 0,
    },
    {
      name: 'a double-click that wobbles within reach',
      steps: [(p) => p.press('submit', 0), (p) => p.press('opener', 200, 100 + GESTURE_REACH_PX, 50 - GESTURE_REACH_PX)],
      submits: 1,
      opens: 0,
    },
    { name: 'a press after the span', steps: [(p) => p.press('submit', 0), (p) => p.press('opener', GESTURE_SPAN_MS + 100)], submits: 1, opens: 1 },
    {
      name: 'a press elsewhere at once',
      steps: [(p) => p.press('submit', 0), (p) => p.press('opener', 40, 100, 50 + GESTURE_REACH_PX + 1)],
      submits: 1,
      opens: 1,
    },
    {
      name: 'a burst that ends, then a press at the spot after the span',
      steps: [(p) => p.press('submit', 0), ...burst(40, 400, 40, (t) => (p) => p.press('submit', t)), (p) => p.press('submit', 1000)],
      submits: 2,
      opens: 0,
    },
    { name: 'Enter twice: the second lands on the opener', steps: [(p) => p.key('submit', 'Enter', 0), (p) => p.key('opener', 'Enter', 60)], submits: 1, opens: 0 },
    { name: 'Enter held: its repeats', steps: [(p) => p.key('submit', 'Enter', 0), ...burst(30, 600, 30, (t) => (p) => p.key('opener', 'Enter', t))], submits: 1, opens: 0 },
    { name: 'Enter, then Space on the opener', steps: [(p) => p.key('submit', 'Enter', 0), (p) => p.key('opener', ' ', 60)], submits: 1, opens: 1 },
    { name: 'a press, then Enter on the opener', steps: [(p) => p.press('submit', 0), (p) => p.key('opener', 'Enter', 60)], submits: 1, opens: 1 },
    { name: 'Space twice', steps: [(p) => p.key('submit', ' ', 0), (p) => p.key('opener', ' ', 100)], submits: 1, opens: 0 },
    {
      name: 'a double-click, then element.click() with no press',
      steps: [(p) => p.press('submit', 0), (p) => p.press('opener', 100), (p) => p.script('opener')],
      submits: 1,
      opens: 1,
    },
    { name: 'element.click() twice with no press', steps: [(p) => p.script('submit'), (p) => p.script('submit')], submits: 2, opens: 0 },
    {
      name: 'a press that ran nothing, then the press that acts, then one more',
      steps: [(p) => p.press('text', 0), (p) => p.press('submit', 100), (p) => p.press('opener', 200)],
      submits: 1,
      opens: 0,
    },
    {
      name: 'a press that acted, text typed, then the same button at once',
      steps: [(p) => p.press('submit', 0), (p) => p.type(), (p) => p.press('submit', 100)],
      submits: 2,
      opens: 0,
    },
    {
      name: 'a form refused, then the same button again at once',
      steps: [(p) => p.press('refuse', 0), (p) => p.press('refuse', 200), (p) => p.key('refuse', 'Enter', 300), (p) => p.key('refuse', 'Enter', 350)],
      submits: 0,
      opens: 0,
      refused: 4,
    },
    {
      name: 'a question asked and answered, then a burst at its spot, then a press after the span',
      steps: [
        (p) => p.press('question', 0),
        ...burst(40, 400, 40, (t) => (p) => p.press('opener', t)),
        (p) => p.press('question', 400 + GESTURE_SPAN_MS + 100),
      ],
      submits: 0,
      opens: 0,
      asked: 2,
    },
    // A question answered 취소 has settled its gesture too: the rest of the press that asked asks nothing again.
    {
      name: 'Enter twice on 삭제, its question answered 취소, then Enter after the span',
      steps: [(p) => p.key('remove', 'Enter', 0), (p) => p.key('remove', 'Enter', 60), (p) => p.key('remove', 'Enter', 60 + GESTURE_SPAN_MS + 100)],
      submits: 0,
      opens: 0,
      asked: 2,
    },
    {
      name: 'a double-click on 삭제, its question answered 취소, then a click after the span',
      steps: [(p) => p.press('remove', 0), (p) => p.press('remove', 120), (p) => p.press('remove', 120 + GESTURE_SPAN_MS + 100)],
      submits: 0,
      opens: 0,
      asked: 2,
    },
    // A held key: its repeats come long after the span, each marked as a repeat.
    { name: 'Enter held for 1.1 s on 등록, its repeats on the opener', steps: heldEnter('submit', 0, 1100, 'opener'), submits: 1, opens: 0 },
    { name: 'Enter held on the opener, which acts on nothing: every repeat activates it', steps: heldEnter('opener', 0, 1100), submits: 0, opens: 13 },
    {
      name: 'the repeats of a key held in a window of its own, which reach the page once it has the keyboard back',
      steps: [(p) => p.keyboardBack(4990), ...burst(5000, 5400, 40, (t) => (p) => p.key('opener', 'Enter', t, 'repeat'))],
      submits: 0,
      opens: 0,
    },
    {
      name: 'a press taken for a repeat, its release missed while a window of its own had the keyboard',
      steps: [(p) => p.key('opener', 'Enter', 5000, 'repeat')],
      submits: 0,
      opens: 1,
    },
    {
      name: 'Enter held, then pressed anew after the span of its last repeat',
      steps: [...heldEnter('submit', 0, 1100, 'opener'), (p) => p.key('opener', 'Enter', 1100 + GESTURE_SPAN_MS + 100)],
      submits: 1,
      opens: 1,
    },
    // The focus that the action gave back: a key on it goes on the gesture that acted.
    { name: 'a press that gives the focus back, then Enter on the opener', steps: [(p) => p.press('save', 0), (p) => p.key('opener', 'Enter', 150)], submits: 1, opens: 0 },
    { name: 'a press that gives the focus back, then Space on the opener', steps: [(p) => p.press('save', 0), (p) => p.key('opener', ' ', 150)], submits: 1, opens: 0 },
    { name: 'Enter that gives the focus back, then Space on the opener', steps: [(p) => p.key('save', 'Enter', 0), (p) => p.key('opener', ' ', 60)], submits: 1, opens: 0 },
    {
      name: 'a press that gives the focus back, then Enter held on the opener',
      steps: [(p) => p.press('save', 0), ...heldEnter('opener', 150, 1100)],
      submits: 1,
      opens: 0,
    },
    {
      name: 'a press that gives the focus back, then Enter on the opener after the span',
      steps: [(p) => p.press('save', 0), (p) => p.key('opener', 'Enter', GESTURE_SPAN_MS + 100)],
      submits: 1,
      opens: 1,
    },
    {
      name: 'a press that gives the focus back, then Enter on another control',
      steps: [(p) => p.press('save', 0), (p) => p.key('submit', 'Enter', 150)],
      submits: 2,
      opens: 0,
    },
    {
      name: 'a press at the spot while the action runs, however late, and the burst that goes on after its reply',
      steps: [
        (p) => p.press('slow', 0),
        (p) => p.press('opener', 3000),
        (p) => p.clock.reply(),
        ...burst(3040, 3400, 40, (t) => (p) => p.press('opener', t)),
        (p) => p.press('opener', 3400 + GESTURE_SPAN_MS + 100),
      ],
      submits: 0,
      opens: 1,
    },
  ])('$name', async ({ steps, submits, opens, refused = 0, asked = 0 }) => {
    for (const step of steps) {
      step(current);
      await answered();
    }
    expect(current.counts).toEqual({ submits, opens, refused, asked });
  });

  it("keeps to the events' own clock: after a question, a press at its spot after the span acts, whatever the page's clock says", async () => {
    current.stopListening();
    document.body.replaceChildren();
    // The page's clock far ahead of the input events' stamps, as a window stamps them by the display server's clock.
    let pageClock = 0;
    current = page(gestures);
    vi.spyOn(performance, 'now').mockImplementation(() => pageClock);
    const pressAt = (t: number) => ((pageClock = 4_000_000_000 + t), current.press('question', t));
    pressAt(1000);
    await answered();
    pressAt(1000 + GESTURE_SPAN_MS + 100);
    await answered();
    expect(current.counts.asked).toBe(2);
  });

  // Whatever the answer: a bounce that the window handed the page before its question showed
  // is taken only once the page has its answer, and asks nothing again.
  it.each([
    { answer: '확인', yes: true, t: 1_000_000 },
    { answer: '취소', yes: false, t: 2_000_000 },
  ])('holds the gesture through the wait of its question, answered $answer: a press the page takes within the span after the answer goes on it', async ({ yes, t }) => {
    current.stopListening();
    document.body.replaceChildren();
    // The page's clock far from the events' stamps; the question holds the page 2 s.
    let pageClock = 4_000_000_000;
    current = page(gestures);
    vi.spyOn(performance, 'now').mockImplementation(() => pageClock);
    vi.mocked(window.confirm).mockImplementation(() => ((current.counts.asked += 1), (pageClock += 2000), yes));
    const answer = () => 4_000_000_000 + 2000;
    // Long after the presses of the other cases on the page's one follower (`t`).
    current.press('question', t);
    await answered();
    // The burst goes on after the answer, stamped late by a page that took it late: it lands on nothing.
    pageClock = answer() + 300;
    current.press('question', t + 2000 + GESTURE_SPAN_MS + 400);
    await answered();
    expect(current.counts.asked).toBe(1);
    // A press taken after the span, by both clocks, acts.
    pageClock = answer() + 300 + GESTURE_SPAN_MS + 100;
    current.press('question', t + 2000 + GESTURE_SPAN_MS + 400 + GESTURE_SPAN_MS + 100);
    await answered();
    expect(current.counts.asked).toBe(2);
  });

  it('follows the input times, not when the listener runs: a stalled page does not split a burst', () => {
    vi.useFakeTimers();
    current.press('submit', 0);
    for (let t = 40; t <= 1000; t += 40) {
      // The page stalls for seconds between two presses that happened 40 ms apart.
      vi.advanceTimersByTime(3000);
      current.press('opener', t);
    }
    expect(current.counts).toEqual({ submits: 1, opens: 0, refused: 0, asked: 0 });
  });

  it('stops the whole press or key, so nothing beneath takes focus or hears its release', async () => {
    current.press('submit', 0);
    await answered();
    const heard: string[] = [];
    for (const type of ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click', 'keydown', 'keyup'])
      document.body.addEventListener(type, () => heard.push(type));
    current.press('opener', 100);
    // Enter begins a gesture of its own and acts; the same key again is part of it.
    current.key('submit', 'Enter', 200);
    await answered();
    current.key('opener', 'Enter', 300);
    expect(heard).toEqual(['keydown', 'click', 'keyup']);
    expect(current.counts).toEqual({ submits: 2, opens: 0, refused: 0, asked: 0 });
  });
});
