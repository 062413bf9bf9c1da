// A figure or short label that stays on one line: when its box is too narrow
// the text is drawn smaller instead of wrapping before its unit or being cut.
import { useLayoutEffect, useRef } from 'react';
import Typography, { type TypographyProps } from '@mui/material/Typography';

/** Draws the element's text smaller until it fits the element's width on one line; back to full size when it fits. */
export function fitOneLine(element: HTMLElement): void {
  element.style.fontSize = '';
  for (let attempt = 0; attempt < 3; attempt += 1) {
    const room = element.clientWidth;
    const needed = element.scrollWidth;
    if (room <= 0 || needed <= room) return;
    const size = parseFloat(getComputedStyle(element).fontSize);
    element.style.fontSize = `${Math.floor(((size * room) / needed) * 10) / 10}px`;
  }
}

/** Typography that never wraps: its text is fitted to its width again whenever that width or the text changes. */
export default function OneLineText({ children, sx, ...rest }: TypographyProps) {
  const ref = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    fitOneLine(element);
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(() => fitOneLine(element));
    observer.observe(element);
    return () => observer.disconnect();
  }, [children]);
  return (
    <Typography ref={ref} {...rest} sx={[{ whiteSpace: 'nowrap', minWidth: 0 }, ...(Array.isArray(sx) ? sx : [sx])]}>
      {children}
    </Typography>
  );
}
