import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useLoad, type LoadKey } from './useLoad';

/** A loader whose every call waits until the test answers it. */
function heldLoader() {
  const calls: { key: string; answer: (rows: string[]) => void; fail: (error: Error) => void }[] = [];
  const load = (key: string) =>
    new Promise<string[]>((answer, fail) => {
      calls.push({ key, answer, fail });
    });
  return { calls, load };
}

type Step =
  | { key: LoadKey<string> }
  | { answer: number; rows: string[] }
  | { fail: number; text: string }
  | { reload: true }
  /** The reload that the first render of this key handed out, called now (a save answered late). */
  | { reloadOf: LoadKey<string> }
  /** The patch that the first render of this key handed out, dropping these rows. */
  | { patchOf: string; drop: string };

interface Seen {
  key: string | null;
  data: string[];
  loading: boolean;
  error: string | null;
}

interface Case {
  name: string;
  start: LoadKey<string>;
  steps: Step[];
  /** What the hook hands out after all the steps. */
  seen: Seen;
  /** The keys the loader was asked for, in order. */
  asked: string[];
}

const CASES: Case[] = [
  {
    name: 'the newest wins when an older reply arrives after it',
    start: '2025',
    steps: [{ key: '2026' }, { answer: 1, rows: ['2026 row'] }, { answer: 0, rows: ['2025 row'] }],
    seen: { key: '2026', data: ['2026 row'], loading: false, error: null },
    asked: ['2025', '2026'],
  },
  {
    name: 'a key left behind shows nothing of its own, and its reply is dropped while the new key loads',
    start: '2025',
    steps: [{ answer: 0, rows: ['2025 row'] }, { key: '2026' }, { answer: 0, rows: ['late 2025 row'] }],
    seen: { key: null, data: [], loading: true, error: null },
    asked: ['2025', '2026'],
  },
  {
    name: 'going back to a key drops the reply of its first load, which the newer one overtook',
    start: '2025',
    steps: [{ key: '2026' }, { key: '2025' }, { answer: 0, rows: ['first 2025 row'] }, { answer: 1, rows: ['2026 row'] }],
    seen: { key: null, data: [], loading: true, error: null },
    asked: ['2025', '2026', '2025'],
  },
  {
    name: 'a reload keeps the shown rows of its own key until it answers',
    start: '2025',
    steps: [{ answer: 0, rows: ['old'] }, { reload: true }],
    seen: { key: '2025', data: ['old'], loading: true, error: null },
    asked: ['2025', '2025'],
  },
  {
    name: 'a failed load hands out the failure and nothing of another key',
    start: '2025',
    steps: [{ answer: 0, rows: ['2025 row'] }, { key: '2026' }, { fail: 1, text: 'database is locked' }],
    seen: { key: null, data: [], loading: false, error: 'database is locked' },
    asked: ['2025', '2026'],
  },
  {
    name: 'a failed reload keeps the rows of its own key',
    start: '2025',
    steps: [{ answer: 0, rows: ['2025 row'] }, { reload: true }, { fail: 1, text: 'disk I/O error' }],
    seen: { key: '2025', data: ['2025 row'], loading: false, error: 'disk I/O error' },
    asked: ['2025', '2025'],
  },
  {
    name: 'a failure of a load that was overtaken is dropped',
    start: '2025',
    steps: [{ reload: true }, { fail: 0, text: 'overtaken' }],
    seen: { key: null, data: [], loading: true, error: null },
    asked: ['2025', '2025'],
  },
  {
    name: 'a key not known yet counts as loading and asks for nothing',
    start: undefined,
    steps: [],
    seen: { key: null, data: [], loading: true, error: null },
    asked: [],
  },
  {
    name: 'nothing to load: not loading, nothing shown, a running load dropped',
    start: '2025',
    steps: [{ key: null }, { answer: 0, rows: ['2025 row'] }, { reload: true }],
    seen: { key: null, data: [], loading: false, error: null },
    asked: ['2025'],
  },
  {
    name: 'a reload handed out under a key left behind loads the key on screen, before its first load answers',
    start: '2025',
    steps: [
      { answer: 0, rows: ['2025 row'] },
      { key: '2026' },
      { reloadOf: '2025' },
      { answer: 1, rows: ['overtaken 2026 row'] },
      { answer: 2, rows: ['2026 row'] },
    ],
    seen: { key: '2026', data: ['2026 row'], loading: false, error: null },
    asked: ['2025', '2026', '2026'],
  },
  {
    name: 'a reload handed out under a key left behind, after the new key has shown, reloads the new key and keeps its rows meanwhile',
    start: '2025',
    steps: [{ answer: 0, rows: ['2025 row'] }, { key: '2026' }, { answer: 1, rows: ['2026 row'] }, { reloadOf: '2025' }],
    seen: { key: '2026', data: ['2026 row'], loading: true, error: null },
    asked: ['2025', '2026', '2026'],
  },
  {
    name: 'a reload handed out under a key left behind asks nothing when there is nothing to load now',
    start: '2025',
    steps: [{ answer: 0, rows: ['2025 row'] }, { key: null }, { reloadOf: '2025' }],
    seen: { key: null, data: [], loading: false, error: null },
    asked: ['2025'],
  },
  {
    name: 'a reload handed out before the key was known loads the key on screen',
    start: undefined,
    steps: [{ key: '2026' }, { reloadOf: undefined }, { answer: 1, rows: ['2026 row'] }],
    seen: { key: '2026', data: ['2026 row'], loading: false, error: null },
    asked: ['2026', '2026'],
  },
  {
    name: 'a change made under the key on screen shows at once',
    start: '2025',
    steps: [{ answer: 0, rows: ['kept', 'deleted'] }, { patchOf: '2025', drop: 'deleted' }],
    seen: { key: '2025', data: ['kept'], loading: false, error: null },
    asked: ['2025'],
  },
  {
    name: "a change made under a key left behind leaves the new key's rows alone",
    start: '2025',
    steps: [
      { answer: 0, rows: ['2025 row'] },
      { key: '2026' },
      { answer: 1, rows: ['2026 row', 'same id'] },
      { patchOf: '2025', drop: 'same id' },
    ],
    seen: { key: '2026', data: ['2026 row', 'same id'], loading: false, error: null },
    asked: ['2025', '2026'],
  },
];

const EMPTY: string[] = [];

describe('useLoad', () => {
  it.each(CASES)('$name', async ({ start, steps, seen, asked }) => {
    const { calls, load } = heldLoader();
    // What the first render of each key handed out, as a handler made then keeps it.
    const handedOut = new Map<LoadKey<string>, ReturnType<typeof useLoad<string, string[]>>>();
    const { result, rerender } = renderHook(
      ({ key }) => {
        const loaded = useLoad(key, load, EMPTY, 'load failed:');
        if (!handedOut.has(key)) handedOut.set(key, loaded);
        return loaded;
      },
      { initialProps: { key: start } },
    );
    for (const step of steps) {
      await act(async () => {
        if ('key' in step) rerender({ key: step.key });
        else if ('answer' in step) calls[step.answer].answer(step.rows);
        else if ('fail' in step) calls[step.fail].fail(new Error(step.text));
        else if ('reloadOf' in step) void handedOut.get(step.reloadOf)!.reload();
        else if ('patchOf' in step) handedOut.get(step.patchOf)!.patch((rows) => rows.filter((row) => row !== step.drop));
        else void result.current.reload();
      });
    }
    const { key, data, loading, error } = result.current;
    expect({ key, data, loading, error: error instanceof Error ? error.message : error }).toEqual(seen);
    expect(calls.map((call) => call.key)).toEqual(asked);
  });

  it('says it is loading from the first render of a new key, before any effect has run', async () => {
    const { calls, load } = heldLoader();
    const states: boolean[] = [];
    const { rerender } = renderHook(
      ({ key }) => {
        const loaded = useLoad(key, load, EMPTY, 'load failed:');
        states.push(loaded.loading);
        return loaded;
      },
      { initialProps: { key: '2025' } },
    );
    await act(async () => calls[0].answer(['2025 row']));
    expect(states.at(-1)).toBe(false);
    states.length = 0;
    rerender({ key: '2026' });
    expect(states.every(Boolean)).toBe(true);
  });

  it('tells a load of several requests when a newer load has overtaken it', async () => {
    const { calls, load } = heldLoader();
    const asks: boolean[] = [];
    const twoRequests = async (key: string, current: () => boolean) => {
      const first = await load(key);
      asks.push(current());
      return first;
    };
    const { rerender } = renderHook(({ key }) => useLoad(key, twoRequests, EMPTY, 'load failed:'), { initialProps: { key: '2025' } });
    rerender({ key: '2026' });
    await act(async () => {
      calls[0].answer(['2025 row']);
      calls[1].answer(['2026 row']);
    });
    expect(asks).toEqual([false, true]);
  });

  it('compares keys by value: an equal period made anew loads nothing again', () => {
    const { calls, load } = heldLoader();
    const byPeriod = (period: { start: string; end: string }) => load(period.start);
    const { rerender } = renderHook(({ key }) => useLoad(key, byPeriod, EMPTY, 'load failed:'), {
      initialProps: { key: { start: '2025-01-01', end: '2025-12-31' } },
    });
    rerender({ key: { start: '2025-01-01', end: '2025-12-31' } });
    expect(calls).toHaveLength(1);
  });
});
