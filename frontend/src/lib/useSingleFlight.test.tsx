import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { singleFlight, useSingleFlight } from './useSingleFlight';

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

describe('singleFlight', () => {
  it('runs once for calls made while a run is pending, and again once it ended', async () => {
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
    reply.resolve('again');
    expect(await save('d')).toBe('d:ok');
    expect(runs).toBe(2);
  });

  it('releases on a failure, thrown at once or rejected later, and hands the error to the caller', async () => {
    const guard = singleFlight();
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
