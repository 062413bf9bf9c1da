import { useEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import Button, { type ButtonProps } from '@mui/material/Button';
import CircularProgress from '@mui/material/CircularProgress';
import PrintIcon from '@mui/icons-material/Print';
import { PRINT_READY_DELAY_MS, waitForAnimationFrames, waitForFonts } from './printLayout';
import { runPrintJob } from './printJob';
import { useAction } from '../../lib/useAction';

export interface PrintButtonProps {
  /** Content to print, laid out off-screen at paper width by the button. */
  content?: ReactNode;
  /**
   * Lays `content` out only when printing starts, not while the screen shows
   * it (a long list would be laid out again on every load); the button reads
   * "인쇄 준비중" with a spinner until the print has started.
   */
  buildOnPrint?: boolean;
  /** An element already on the screen to print instead; wins over `content`. */
  contentRef?: RefObject<HTMLElement | null>;
  title?: string;
  label?: string;
  disabled?: boolean;
  variant?: ButtonProps['variant'];
  color?: ButtonProps['color'];
  onBeforePrint?: () => unknown;
  onAfterPrint?: () => unknown;
}

export default function PrintButton({
  content,
  buildOnPrint = false,
  contentRef,
  title = '인쇄',
  label = '인쇄',
  disabled = false,
  variant = 'outlined',
  color = 'primary',
  onBeforePrint,
  onAfterPrint,
}: PrintButtonProps) {
  const mountedAt = useRef(Date.now());
  const holder = useRef<HTMLDivElement>(null);
  const [ready, setReady] = useState(false);
  // With `buildOnPrint`: the content as it was at the click, laid out while its print is prepared.
  const [built, setBuilt] = useState<ReactNode>(null);
  const [preparing, setPreparing] = useState(false);

  useEffect(() => {
    mountedAt.current = Date.now();
    const timer = setTimeout(() => setReady(true), PRINT_READY_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  // One print a gesture: a double-click or a burst starts one print job, and so asks its after-print question once.
  const { guard } = useAction();
  const print = guard(async () => {
    try {
      if (onBeforePrint) await onBeforePrint();
    } catch (error) {
      console.error('인쇄 실행 실패:', error);
      return;
    }
    if (!contentRef && buildOnPrint) {
      setPreparing(true);
      try {
        // The button shows that it is busy before the long layout holds the page.
        await waitForAnimationFrames(2);
        setBuilt(content);
        // Laid out, measured and cut into pages, with the fonts it prints in.
        await waitForAnimationFrames(2);
        await waitForFonts();
        await waitForAnimationFrames(2);
        await printFrom(holder.current);
      } finally {
        setBuilt(null);
        setPreparing(false);
      }
      return;
    }
    await printFrom(contentRef ? contentRef.current : holder.current);
  });

  const printFrom = async (source: HTMLElement | null) => {
    if (!source || (!contentRef && source.childNodes.length === 0)) return;
    await runPrintJob(source, { title, mountedAt: mountedAt.current, onAfterPrint });
  };

  return (
    <>
      <Button
        variant={variant}
        color={color}
        startIcon={preparing ? <CircularProgress size={18} color="inherit" /> : <PrintIcon />}
        disabled={!ready || disabled || preparing}
        onClick={() => void print()}
      >
        {ready && !preparing ? label : '인쇄 준비중'}
      </Button>
      {!contentRef && (
        <div
          aria-hidden="true"
          style={{
            position: 'fixed',
            left: -10000,
            top: 0,
            width: '210mm',
            visibility: 'hidden',
            pointerEvents: 'none',
          }}
        >
          <div ref={holder}>{buildOnPrint ? built : content}</div>
        </div>
      )}
    </>
  );
}
