// A list an entry dialog offers, loaded each time it opens (or is given
// another row); a reply that comes after it closed is dropped.
import { useEffect, useState } from 'react';
import { ApiClient } from '../../lib/api';

export function useListWhileOpen<T>(path: string, failureText: string, open: boolean, row: unknown): T[] {
  const [list, setList] = useState<T[]>([]);

  useEffect(() => {
    if (!open) return;
    let live = true;
    ApiClient.get<T[]>(path)
      .then(({ data }) => live && setList(Array.isArray(data) ? data : []))
      .catch((failure) => {
        console.error(failureText, failure);
        if (live) setList([]);
      });
    return () => {
      live = false;
    };
  }, [open, row, path, failureText]);

  return list;
}
