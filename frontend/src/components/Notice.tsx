// The one way a screen tells the user what just happened: a bar at the bottom
// centre with the text and its severity. A newer notice replaces the one shown
// and has its full time; the bar closes by itself, on its close button, or on a
// click elsewhere. Each screen (or component) owns its bar, so a notice goes
// away with the screen that gave it.
import { useCallback, useState, type ReactElement } from 'react';
import Alert, { type AlertColor } from '@mui/material/Alert';
import Snackbar from '@mui/material/Snackbar';

/** What a notice says and how serious it is. */
export interface Notice {
  text: string;
  severity: AlertColor;
}

export interface NoticeOptions {
  /**
   * How long a notice stays before it closes by itself, in milliseconds; null:
   * it stays until its close button, `dismiss` or a newer notice.
   */
  autoHideMs?: number | null;
  /** The bar's look: the light standard bar, or a solid one. */
  variant?: 'standard' | 'filled';
  /** Where the bar stands: at the bottom, or at the top over a screen whose buttons sit low. */
  at?: 'top' | 'bottom';
}

export const NOTICE_AUTO_HIDE_MS = 6000;

interface Shown extends Notice {
  open: boolean;
  /** Counts the notices given: a new one is a new bar, with a fresh timer. */
  serial: number;
}

const NOTHING_SHOWN: Shown = { open: false, text: '', severity: 'success', serial: 0 };

/**
 * A screen's notice bar: `notify(text, severity)` shows a notice, `notice` is
 * the bar to place once in the screen.
 */
export function useNotice({ autoHideMs = NOTICE_AUTO_HIDE_MS, variant = 'standard', at = 'bottom' }: NoticeOptions = {}): {
  notify: (text: string, severity: AlertColor) => void;
  /** Closes the notice shown, if any. */
  dismiss: () => void;
  notice: ReactElement;
} {
  const [shown, setShown] = useState<Shown>(NOTHING_SHOWN);
  const notify = useCallback(
    (text: string, severity: AlertColor) => setShown((last) => ({ open: true, text, severity, serial: last.serial + 1 })),
    [],
  );
  // Closes this bar's own notice only: the click that gives a newer notice is also a click
  // away from the older bar, and must not close the newer. The text stays while the bar fades out.
  const closeShown = () => setShown((last) => (last.serial === shown.serial ? { ...last, open: false } : last));
  const dismiss = useCallback(() => setShown((last) => ({ ...last, open: false })), []);
  // A notice that stays is not closed by a click elsewhere: only by its own button.
  const onClose = (_event: unknown, reason?: string) => {
    if (autoHideMs === null && reason === 'clickaway') return;
    closeShown();
  };
  const notice = (
    <Snackbar
      key={shown.serial}
      open={shown.open}
      autoHideDuration={autoHideMs}
      onClose={onClose}
      anchorOrigin={{ vertical: at, horizontal: 'center' }}
    >
      <Alert severity={shown.severity} variant={variant} onClose={closeShown} sx={{ width: '100%', whiteSpace: 'pre-line' }}>
        {shown.text}
      </Alert>
    </Snackbar>
  );
  return { notify, dismiss, notice };
}
