import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { HAND_PAUSE_MS, HAND_REACH_PX, HandGestures, singleFlight, useSingleFlight } from './useSingleFlight';

/** A promise with its resolve and reject at hand. */
function pending<T = void>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

/** A page's gestures on a clock the test moves. */
function hands() {
  let now = 0;
  const gestures = new HandGestures(() => now);
  return { gestures, wait: (ms: number) => (now += ms) };
}

describe('singleFlight', () => {
  it('runs once for calls made while a run is pending, and again for the next gesture', async () => {
    const { gestures, wait } = hands();
    const busy: boolean[] = [];
    const guard = singleFlight((flag) => busy.push(flag), 'write', gestures);
    const reply = pending<string>();
    let runs = 0;
    const save = guard((label: string) => {
      runs += 1;
      return reply.promise.then((text) => `${label}:${text}`);
    });
    gestures.press({ x: 10, y: 10 });
    const first = save('a');
    const second = save('b');
    const third = save('c');
    expect(runs).toBe(1);
    expect(await second).toBeUndefined();
    expect(await third).toBeUndefined();
    reply.resolve('ok');
    expect(await first).toBe('a:ok');
    expect(busy).toEqual([true, false]);
    wait(HAND_PAUSE_MS);
    gestures.press({ x: 10, y: 10 });
    expect(await save('d')).toBe('d:ok');
    expect(runs).toBe(2);
  });

  // After a quick run, the presses that follow: the runs they make, the first press's included.
  it.each([
    { name: 'a burst at the spot, every 40 ms for a second', presses: Array(25).fill({ after: 40, at: { x: 100, y: 50 } }), runs: 1 },
    { name: 'a double-click that wobbles a little', presses: [{ after: 180, at: { x: 100 + HAND_REACH_PX, y: 50 - HAND_REACH_PX } }], runs: 1 },
    { name: 'a press at the spot after the pause', presses: [{ after: HAND_PAUSE_MS, at: { x: 100, y: 50 } }], runs: 2 },
    { name: 'a press elsewhere at once', presses: [{ after: 40, at: { x: 100, y: 50 + HAND_REACH_PX + 1 } }], runs: 2 },
    {
      name: 'a press elsewhere, then back at the spot',
      presses: [
        { after: 100, at: { x: 300, y: 50 } },
        { after: 100, at: { x: 100, y: 50 } },
      ],
      runs: 3,
    },
    { name: 'typed text, then a press at the spot', presses: [{ after: 100, typed: true }, { after: 100, at: { x: 100, y: 50 } }], runs: 2 },
    { name: 'Enter twice', first: { key: 'Enter' }, presses: [{ after: 90, at: { key: 'Enter' } }], runs: 1 },
    { name: 'a key, then Enter', first: { key: '3' }, presses: [{ after: 90, at: { key: 'Enter' } }], runs: 2 },
  ])('$name', async ({ first = { x: 100, y: 50 }, presses, runs: expected }) => {
    for (const outcome of ['answered', 'failed'] as const) {
      const { gestures, wait } = hands();
      const guard = singleFlight(() => undefined, 'write', gestures);
      let runs = 0;
      const save = guard(() => {
        runs += 1;
        if (outcome === 'failed') throw new Error('refused');
        return runs;
      });
      gestures.press(first);
      await save().catch(() => undefined);
      for (const press of presses) {
        wait(press.after);
        if (press.typed) gestures.end();
        else {
          gestures.press(press.at);
          await save().catch(() => undefined);
        }
      }
      expect(runs, outcome).toBe(expected);
    }
  });

  it('holds one gesture to one run across the guards of the page, also for a call that comes late', async () => {
    const { gestures, wait } = hands();
    const add = singleFlight(() => undefined, 'write', gestures);
    const edit = singleFlight(() => undefined, 'write', gestures);
    const calls: string[] = [];
    gestures.press({ x: 5, y: 5 });
    await add(() => calls.push('add'))();
    // The burst goes on past the closed dialog onto the edit dialog's 수정 it opened.
    wait(40);
    gestures.press({ x: 5, y: 5 });
    wait(40);
    gestures.press({ x: 5, y: 5 });
    await edit(() => calls.push('edit'))();
    // A second file the burst picked, handed over long after it.
    wait(2000);
    await add(() => calls.push('late file'))();
    expect(calls).toEqual(['add']);
    // A new press elsewhere, and its print's after-print long after it.
    gestures.press({ x: 300, y: 5 });
    wait(5000);
    await edit(() => calls.push('after print'))();
    await edit(() => calls.push('second after print'))();
    // After typed text, or before any press, a call runs.
    gestures.end();
    await edit(() => calls.push('after typing'))();
    await singleFlight(() => undefined, 'write', hands().gestures)(() => calls.push('no press yet'))();
    expect(calls).toEqual(['add', 'after print', 'after typing', 'no press yet']);
  });

  it('holds the gesture while its run waits, however long, and counts the pause from its end', async () => {
    const { gestures, wait } = hands();
    const guard = singleFlight(() => undefined, 'write', gestures);
    const reply = pending();
    let runs = 0;
    const remove = guard(() => {
      runs += 1;
      return reply.promise;
    });
    gestures.press({ x: 40, y: 40 });
    const first = remove();
    // The question the run asks holds the page: the next press comes a second later.
    wait(1000);
    gestures.press({ x: 40, y: 40 });
    await remove();
    wait(1000);
    reply.resolve();
    await first;
    wait(HAND_PAUSE_MS - 1);
    gestures.press({ x: 40, y: 40 });
    await remove();
    expect(runs).toBe(1);
    wait(HAND_PAUSE_MS);
    gestures.press({ x: 40, y: 40 });
    await remove();
    expect(runs).toBe(2);
  });

  it('runs one print and one write a gesture: the save after a print is its own kind', async () => {
    const { gestures, wait } = hands();
    const print = singleFlight(() => undefined, 'print', gestures);
    const save = singleFlight(() => undefined, 'write', gestures);
    const calls: string[] = [];
    for (let press = 0; press < 5; press += 1) {
      gestures.press({ x: 70, y: 70 });
      await print(() => calls.push('print'))();
      if (press === 1) await save(() => calls.push('save after print'))();
      wait(40);
    }
    expect(calls).toEqual(['print', 'save after print']);
  });

  it('ends its run on a failure, thrown at once or rejected later, and hands the error to the caller', async () => {
    const { gestures } = hands();
    const guard = singleFlight(() => undefined, 'write', gestures);
    const thrown = guard(() => {
      throw new Error('refused');
    });
    await expect(thrown()).rejects.toThrow('refused');
    const reply = pending();
    const rejected = guard(() => reply.promise);
    const first = rejected();
    expect(await rejected()).toBeUndefined();
    reply.reject(new Error('lost'));
    await expect(first).rejects.toThrow('lost');
    expect(await guard(() => 7)()).toBe(7);
  });

  it('shares one running mark among the actions of one guard, not between guards', async () => {
    const { gestures } = hands();
    const guard = singleFlight(() => undefined, 'write', gestures);
    const other = singleFlight(() => undefined, 'write', gestures);
    const reply = pending();
    const calls: string[] = [];
    const backup = guard(() => {
      calls.push('backup');
      return reply.promise;
    });
    const reset = guard(() => calls.push('reset'));
    const elsewhere = other(() => calls.push('elsewhere'));
    const running = backup();
    await reset();
    await elsewhere();
    reply.resolve();
    await running;
    expect(calls).toEqual(['backup', 'elsewhere']);
  });
});

describe('HandGestures on a page', () => {
  it('hears presses and keys, and ends the gesture on typing but not on a checkbox', () => {
    let now = 0;
    const gestures = new HandGestures(() => now);
    const stop = gestures.listen(document);
    const text = document.body.appendChild(document.createElement('input'));
    const box = document.body.appendChild(Object.assign(document.createElement('input'), { type: 'checkbox' }));
    const press = () => document.body.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true, clientX: 20, clientY: 20 }));
    const typed = (input: HTMLInputElement) => input.dispatchEvent(new Event('input', { bubbles: true }));
    try {
      press();
      gestures.begin('write')?.();
      now += 40;
      press();
      typed(box);
      expect(gestures.begin('write')).toBeUndefined();
      now += 40;
      typed(text);
      press();
      gestures.begin('write')?.();
      now += 40;
      document.body.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, key: 'Enter' }));
      expect(gestures.begin('write')).toBeDefined();
    } finally {
      stop();
      text.remove();
      box.remove();
    }
  });
});

describe('useSingleFlight', () => {
  it('shows busy while its one run is pending and keeps the same guard across renders', async () => {
    const { result, rerender } = renderHook(() => useSingleFlight());
    const guard = result.current.guard;
    expect(result.current.busy).toBe(false);
    const reply = pending();
    let runs = 0;
    const save = guard(() => {
      runs += 1;
      return reply.promise;
    });
    let first: Promise<unknown> = Promise.resolve();
    act(() => {
      first = save();
      void save();
    });
    expect(runs).toBe(1);
    expect(result.current.busy).toBe(true);
    rerender();
    expect(result.current.guard).toBe(guard);
    await act(async () => {
      reply.resolve();
      await first;
    });
    expect(result.current.busy).toBe(false);
  });
});
