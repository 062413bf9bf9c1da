// A list an entry dialog offers, loaded each time it opens (or is given
// another row); a reply that comes after it closed is dropped.
import { useEffect, useState } from 'react';

/** `load` must be one function for the screen's life (a module's call), not one made each render. */
export function useListWhileOpen<T>(load: () => Promise<T[]>, failureText: string, open: boolean, row: unknown): T[] {
  const [list, setList] = useState<T[]>([]);

  useEffect(() => {
    if (!open) return;
    let live = true;
    load()
      .then((data) => live && setList(Array.isArray(data) ? data : []))
      .catch((failure) => {
        console.error(failureText, failure);
        if (live) setList([]);
      });
    return () => {
      live = false;
    };
  }, [open, row, load, failureText]);

  return list;
}
