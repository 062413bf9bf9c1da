import { useCallback, useRef, useState } from 'react';

function readStored<T>(key: string, fallback: T): T {
  try {
    const text = window.sessionStorage.getItem(key);
    return text === null ? fallback : (JSON.parse(text) as T);
  } catch {
    return fallback;
  }
}

/** Component state kept in session storage under `key` (survives screen switches and reloads). */
export function useSessionState<T>(key: string, fallback: T): [T, (next: T | ((previous: T) => T)) => void] {
  const [value, setValue] = useState<T>(() => readStored(key, fallback));
  const latest = useRef(value);
  latest.current = value;

  const update = useCallback(
    (next: T | ((previous: T) => T)) => {
      const computed = typeof next === 'function' ? (next as (previous: T) => T)(latest.current) : next;
      latest.current = computed;
      try {
        window.sessionStorage.setItem(key, JSON.stringify(computed));
      } catch {
        // storage full or unavailable: the state still changes
      }
      setValue(computed);
    },
    [key],
  );
  return [value, update];
}
