// The one way a screen tells the user what just happened: a bar at the bottom
// centre with the text and its severity. A newer notice replaces the one shown
// and has its full time; the bar closes by itself, on its close button, or on a
// click elsewhere. Each screen (or component) owns its bar, so a notice goes
// away with the screen that gave it. The bar stands over the screen and takes
// no room of it: nothing moves under the hand when a notice comes or goes.
import { useCallback, useEffect, useRef, useState, type ReactElement } from 'react';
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

/** How one notice is given. */
export interface NoticeShowing {
  /** It stays until its close button, `dismiss` or a newer notice, whatever the bar's time. */
  stays?: boolean;
  /** Called when the user closes this notice (its close button, Escape, or its time running out). */
  onClose?: () => void;
}

interface Shown extends Notice {
  open: boolean;
  stays: boolean;
  onClose?: () => void;
  /** Counts the notices given: a new one is a new bar, with a fresh timer. */
  serial: number;
}

const NOTHING_SHOWN: Shown = { open: false, stays: false, text: '', severity: 'success', serial: 0 };

export interface NoticeBar {
  /** Shows a notice in place of the one shown; its number is what `dismiss` may be given. */
  notify: (text: string, severity: AlertColor, showing?: NoticeShowing) => number;
  /** Closes the notice shown, if any; given a number, only while that notice is the one shown. */
  dismiss: (serial?: number) => void;
  notice: ReactElement;
}

/**
 * A screen's notice bar: `notify(text, severity)` shows a notice, `notice` is
 * the bar to place once in the screen.
 */
export function useNotice({ autoHideMs = NOTICE_AUTO_HIDE_MS, variant = 'standard', at = 'bottom' }: NoticeOptions = {}): NoticeBar {
  const [shown, setShown] = useState<Shown>(NOTHING_SHOWN);
  // The number of the newest notice given, so that `notify` can answer with the one it gave.
  const lastSerial = useRef(0);
  const notify = useCallback((text: string, severity: AlertColor, { stays = false, onClose }: NoticeShowing = {}) => {
    const serial = ++lastSerial.current;
    setShown({ open: true, stays, text, severity, serial, onClose });
    return serial;
  }, []);
  // Closes this bar's own notice only: the click that gives a newer notice is also a click
  // away from the older bar, and must not close the newer. The text stays while the bar fades out.
  const closeShown = () => {
    if (shown.open) shown.onClose?.();
    setShown((last) => (last.serial === shown.serial ? { ...last, open: false } : last));
  };
  const dismiss = useCallback(
    (serial?: number) => setShown((last) => (serial === undefined || last.serial === serial ? { ...last, open: false } : last)),
    [],
  );
  const stays = shown.stays || autoHideMs === null;
  // A notice that stays is not closed by a click elsewhere: only by its own button.
  const onClose = (_event: unknown, reason?: string) => {
    if (stays && reason === 'clickaway') return;
    closeShown();
  };
  const notice = (
    <Snackbar
      key={shown.serial}
      open={shown.open}
      autoHideDuration={stays ? null : autoHideMs}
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

/**
 * Keeps `text` in the bar for as long as it is set: a standing word on what the
 * screen shows, such as its load's failure. It comes when the text does and
 * goes when the text is cleared (a load that answers, another period asked),
 * unless a newer notice has taken the bar; its close button closes it earlier.
 */
export function useStandingNotice(
  { notify, dismiss }: Pick<NoticeBar, 'notify' | 'dismiss'>,
  text: string,
  severity: AlertColor,
  onClose?: () => void,
) {
  // The latest handler, so that a new function each render does not give the notice again.
  const closed = useRef(onClose);
  closed.current = onClose;
  useEffect(() => {
    if (!text) return;
    const serial = notify(text, severity, { stays: true, onClose: () => closed.current?.() });
    return () => dismiss(serial);
  }, [text, severity, notify, dismiss]);
}

/** A bar of its own for a screen that gives no other notice, holding `text` while it is set (see `useStandingNotice`). */
export function StandingNotice({ text, severity }: { text: string; severity: AlertColor }) {
  const bar = useNotice();
  useStandingNotice(bar, text, severity);
  return bar.notice;
}
