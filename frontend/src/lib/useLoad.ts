// What a screen shows is loaded for one key: a period, a year, a member or a
// family. Only the newest load fills the screen; a reply for a key the user
// has left behind, or for a load a newer one has overtaken, is dropped. The
// result is handed out only while the key it was loaded for is still the
// screen's key, so one period's rows never stand under another period's dates.
// A reload always loads the key on screen when it is called, whichever render
// handed it out: a save answered after the user moved on to another period
// reloads that period, and never starts a load of the one left behind that
// would overtake the load the user asked for.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';

/**
 * The key of a load. `undefined`: the screen does not know yet what to load
 * (it waits for its opening period), and counts as loading. `null`: there is
 * nothing to load (no member chosen, a date still being typed). Any other
 * value is a JSON value, compared by its JSON text.
 */
export type LoadKey<K> = K | null | undefined;

export interface Loaded<K, T> {
  /** The key the shown result was loaded for; null while nothing is shown. */
  key: K | null;
  /** The result of the newest finished load of the current key, else `empty`. */
  data: T;
  /** A load of the current key is running (or the key is not known yet). */
  loading: boolean;
  /** The failure of the newest load of the current key; null when it did not fail. */
  error: unknown;
  /** Loads the key on screen again (the one of the newest render); the shown result stays until the answer. */
  reload: () => Promise<void>;
  /**
   * Changes the shown result in place (a row deleted, a switch turned) until
   * the next load answers; only while it is still the result of the key this
   * render was for, never another key's.
   */
  patch: (change: (data: T) => T) => void;
}

interface Shown<K, T> {
  text: string;
  key: K;
  data: T;
}

interface LoadState<K, T> {
  shown: Shown<K, T> | null;
  failure: { text: string; error: unknown } | null;
  /** The key text whose newest load has answered; null while a load runs. */
  settled: string | null;
}

const keyText = <K>(key: LoadKey<K>) => (key === undefined || key === null ? key : JSON.stringify(key));

/** Whether two keys ask for the same load (asking again for it is a reload, not a new key). */
export function sameKey<K>(a: LoadKey<K>, b: LoadKey<K>): boolean {
  return keyText(a) === keyText(b);
}

/**
 * Loads `key` with `load` whenever the key changes (by value), and again on
 * `reload`. `load` may be a new function on every render: the newest is used.
 * A load of several requests asks `current` before each further one: once a
 * newer load has started, it need send no more. A failure of the newest load
 * is written to the console after `failureText`.
 */
export function useLoad<K, T>(
  key: LoadKey<K>,
  load: (key: K, current: () => boolean) => Promise<T>,
  empty: T,
  failureText: string,
): Loaded<K, T> {
  const text = keyText(key);
  const [state, setState] = useState<LoadState<K, T>>({ shown: null, failure: null, settled: null });
  const latest = useRef(0);
  const loader = useRef({ load, failureText });
  // The key on screen, for reloads called from the handlers of older renders.
  const onScreen = useRef(text);
  useLayoutEffect(() => {
    loader.current = { load, failureText };
    onScreen.current = text;
  });

  const start = useCallback((wanted: string) => {
    const ticket = ++latest.current;
    const asked = JSON.parse(wanted) as K;
    setState((now) => (now.settled === null ? now : { ...now, settled: null }));
    const current = () => ticket === latest.current;
    return loader.current.load(asked, current).then(
      (data) => {
        if (current()) setState({ shown: { text: wanted, key: asked, data }, failure: null, settled: wanted });
      },
      (error: unknown) => {
        if (!current()) return;
        console.error(loader.current.failureText, error);
        setState((now) => ({ ...now, failure: { text: wanted, error }, settled: wanted }));
      },
    );
  }, []);

  useEffect(() => {
    if (typeof text === 'string') void start(text);
    // Nothing to load: whatever still runs answers into the void.
    else latest.current += 1;
  }, [text, start]);

  const reload = useCallback(() => {
    const wanted = onScreen.current;
    return typeof wanted === 'string' ? start(wanted) : Promise.resolve();
  }, [start]);

  const patch = useCallback(
    (change: (data: T) => T) =>
      setState((now) =>
        now.shown === null || now.shown.text !== text ? now : { ...now, shown: { ...now.shown, data: change(now.shown.data) } },
      ),
    [text],
  );

  const { shown, failure, settled } = state;
  const mine = shown !== null && shown.text === text;
  return {
    key: mine ? shown.key : null,
    data: mine ? shown.data : empty,
    loading: text === undefined || (text !== null && settled !== text),
    error: failure !== null && failure.text === text && settled === text ? failure.error : null,
    reload,
    patch,
  };
}
