import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HAND_PAUSE_MS, singleFlight, useSingleFlight } from './useSingleFlight';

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

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/** Lets the clicks pause for the whole pause after a run. */
const pause = () => vi.advanceTimersByTime(HAND_PAUSE_MS);

describe('singleFlight', () => {
  it('runs once for calls made while a run is pending, and again once it ended and the hand paused', async () => {
    const busy: boolean[] = [];
    const guard = singleFlight((flag) => busy.push(flag));
    const reply = pending<string>();
    let runs = 0;
    const save = guard((label: string) => {
      runs += 1;
      return reply.promise.then((text) => `${label}:${text}`);
    });
    const first = save('a');
    const second = save('b');
    const third = save('c');
    expect(runs).toBe(1);
    expect(await second).toBeUndefined();
    expect(await third).toBeUndefined();
    reply.resolve('ok');
    expect(await first).toBe('a:ok');
    expect(busy).toEqual([true, false]);
    pause();
    expect(await save('d')).toBe('d:ok');
    expect(runs).toBe(2);
  });

  it('drops the clicks that follow an answered run until none has come for the pause, whatever its outcome', async () => {
    for (const outcome of ['answered', 'failed'] as const) {
      const guard = singleFlight();
      let runs = 0;
      const save = guard(() => {
        runs += 1;
        if (outcome === 'failed') throw new Error('refused');
        return runs;
      });
      if (outcome === 'failed') await expect(save()).rejects.toThrow('refused');
      else expect(await save()).toBe(1);
      // A burst every 40 ms for a second: each click starts the pause again.
      for (let click = 0; click < 25; click += 1) {
        vi.advanceTimersByTime(40);
        expect(await save()).toBeUndefined();
      }
      vi.advanceTimersByTime(HAND_PAUSE_MS - 1);
      expect(await save(), outcome).toBeUndefined();
      pause();
      expect(runs, outcome).toBe(1);
      if (outcome === 'failed') await expect(save()).rejects.toThrow('refused');
      else expect(await save()).toBe(2);
    }
  });

  it('ends its run on a failure, thrown at once or rejected later, and hands the error to the caller', async () => {
    const guard = singleFlight();
    const thrown = guard(() => {
      throw new Error('refused');
    });
    await expect(thrown()).rejects.toThrow('refused');
    pause();
    const reply = pending();
    const rejected = guard(() => reply.promise);
    const first = rejected();
    expect(await rejected()).toBeUndefined();
    reply.reject(new Error('lost'));
    await expect(first).rejects.toThrow('lost');
    pause();
    expect(await guard(() => 7)()).toBe(7);
  });

  it('shares one mark among the actions of one guard, not between guards', async () => {
    const guard = singleFlight();
    const other = singleFlight();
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
