import { useEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import Button, { type ButtonProps } from '@mui/material/Button';
import PrintIcon from '@mui/icons-material/Print';
import { PRINT_READY_DELAY_MS } from './printLayout';
import { runPrintJob } from './printJob';

export interface PrintButtonProps {
  /** Content to print, laid out off-screen at paper width by the button. */
  content?: ReactNode;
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

  useEffect(() => {
    mountedAt.current = Date.now();
    const timer = setTimeout(() => setReady(true), PRINT_READY_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  const print = async () => {
    try {
      if (onBeforePrint) await onBeforePrint();
    } catch (error) {
      console.error('인쇄 실행 실패:', error);
      return;
    }
    const inner = holder.current;
    const source = contentRef ? contentRef.current : inner && inner.childNodes.length > 0 ? inner : null;
    if (!source) return;
    await runPrintJob(source, { title, mountedAt: mountedAt.current, onAfterPrint });
  };

  return (
    <>
      <Button
        variant={variant}
        color={color}
        startIcon={<PrintIcon />}
        disabled={!ready || disabled}
        onClick={() => void print()}
      >
        {ready ? label : '인쇄 준비중'}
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
          <div ref={holder}>{content}</div>
        </div>
      )}
    </>
  );
}
