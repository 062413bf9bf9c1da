import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { GESTURE_SPAN_MS, gestures } from './gestures';
import { actionGuard, useAction, useFormSubmit, type Phase } from './useAction';

/** A promise with its resolve and reject at hand. */
function pending<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

/** The page's gestures as the guard sees them: how many presses are marked as having acted. */
function hand() {
  const marks = { count: 0, acted: () => ((marks.count += 1), { undo: () => void (marks.count -= 1), end: () => undefined }) };
  return marks;
}

describe('actionGuard', () => {
  it('refuses a second call in the same tick, and marks the press that started it as having acted', async () => {
    const marks = hand();
    const phases: Phase[] = [];
    const guard = actionGuard((phase) => phases.push(phase), marks);
    const reply = pending<string>();
    let runs = 0;
    const save = guard.run((label: string) => {
      runs += 1;
      return reply.promise.then((text) => `${label}:${text}`);
    });
    const first = save('a');
    expect(await save('b')).toBeUndefined();
    expect([runs, marks.count]).toEqual([1, 1]);
    reply.resolve('ok');
    expect(await first).toBe('a:ok');
    expect(await save('c')).toBe('c:ok');
    expect(phases).toEqual(['sending', 'ready', 'sending', 'ready']);
  });

  // What a form's submit leaves behind: its phase, whether its press stays marked, whether the next call runs.
  it.each<{ name: string; outcome: () => Promise<boolean>; phase: Phase; marked: number; next: boolean }>([
    { name: 'a save spends the form', outcome: async () => true, phase: 'spent', marked: 1, next: false },
    { name: 'a refusal re-arms it at once', outcome: async () => false, phase: 'ready', marked: 0, next: true },
    { name: 'a failure re-arms it at once', outcome: () => Promise.reject(new Error('down')), phase: 'ready', marked: 0, next: true },
  ])('$name', async ({ outcome, phase, marked, next }) => {
    const marks = hand();
    const guard = actionGuard(undefined, marks);
    await guard.run(outcome, (saved) => saved)().catch(() => undefined);
    expect([guard.phase(), marks.count]).toEqual([phase, marked]);
    let ran = false;
    await guard.run(async () => (ran = true))();
    expect(ran).toBe(next);
  });
});

describe('useFormSubmit', () => {
  it('stays spent after a save until the dialog opens again, and draws the phase', async () => {
    const reply = pending<boolean>();
    const { result, rerender } = renderHook(({ open }) => useFormSubmit(open), { initialProps: { open: true } });
    let sends = 0;
    const send = () => result.current.submit(() => ((sends += 1), reply.promise))();
    let first!: Promise<boolean | undefined>;
    act(() => {
      first = send();
    });
    expect([result.current.busy, result.current.sending]).toEqual([true, true]);
    await act(async () => {
      reply.resolve(true);
      await first;
    });
    expect([result.current.busy, result.current.sending]).toEqual([true, false]);
    // The dialog fades out with its form still filled; a press on it sends nothing.
    await act(() => send());
    rerender({ open: false });
    await act(() => send());
    expect(sends).toBe(1);
    rerender({ open: true });
    expect(result.current.busy).toBe(false);
    await act(() => send());
    expect(sends).toBe(2);
  });

  // Opening and closing a dialog are actions of the press that did it: the gesture's next press
  // lands on what the dialog covers or uncovers (its backdrop, the opener beneath) and is stopped.
  it.each([
    { name: 'opening: a double-click on the opener', from: false, at: 1000 },
    { name: 'closing: 취소 pressed twice', from: true, at: 5000 },
  ])('$name', ({ from, at }) => {
    const { rerender } = renderHook(({ open }) => useFormSubmit(open), { initialProps: { open: from } });
    const spot = { x: 400, y: 300 };
    expect(gestures.press(spot, at)).toBe(false);
    rerender({ open: !from });
    expect(gestures.press(spot, at + 100)).toBe(true);
    // A deliberate press at the same spot after the span acts again.
    expect(gestures.press(spot, at + 100 + GESTURE_SPAN_MS + 100)).toBe(false);
  });

  it('leaves a form opened anew ready when the submit of the opening before ends late', async () => {
    const late = pending<boolean>();
    const { result, rerender } = renderHook(({ open }) => useFormSubmit(open), { initialProps: { open: true } });
    let first!: Promise<boolean | undefined>;
    act(() => {
      first = result.current.submit(() => late.promise)();
    });
    rerender({ open: false });
    rerender({ open: true });
    await act(async () => {
      late.resolve(true);
      await first;
    });
    expect(result.current.busy).toBe(false);
  });
});

describe('useAction', () => {
  it('is busy while its action runs, and ready when it is answered', async () => {
    const reply = pending<void>();
    const { result } = renderHook(() => useAction());
    let done!: Promise<unknown>;
    act(() => {
      done = result.current.guard(() => reply.promise)();
    });
    expect(result.current.busy).toBe(true);
    await act(async () => {
      reply.resolve();
      await done;
    });
    expect(result.current.busy).toBe(false);
  });
});
