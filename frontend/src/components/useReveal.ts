// Brings a message into the window when it appears, wherever the user has scrolled to.
import { useEffect, useRef } from 'react';

/**
 * A ref for the element that shows `message`: each time the message turns to
 * another non-empty value the element is scrolled into view (as little as needed).
 */
export function useReveal<T extends HTMLElement>(message: unknown) {
  const ref = useRef<T>(null);
  useEffect(() => {
    if (message) ref.current?.scrollIntoView?.({ block: 'nearest' });
  }, [message]);
  return ref;
}
