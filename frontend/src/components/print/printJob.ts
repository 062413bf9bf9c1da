import { gestures } from '../../lib/gestures';
import { REPORT_PRINT_CSS } from './printCss';
import {
  PRINT_READY_DELAY_MS,
  PRINT_ROOT_CLASS,
  PRINT_ROOT_ID,
  PRINT_STYLE_ATTRIBUTE,
  PRINTING_BODY_CLASS,
  cloneWithInlineImages,
  ensurePrintRuntimeStyle,
  sleep,
  waitForPrintLayout,
} from './printLayout';

export const PRINT_CLEANUP_TIMEOUT_MS = 60000;

export interface PrintJobOptions {
  title: string;
  /** When the button was mounted (ms since the epoch); printing waits until the ready delay has passed. */
  mountedAt: number;
  onAfterPrint?: () => unknown;
}

// Prints may overlap (a second click while a dialog is open): the body class
// and the title of the page before the first print are restored by the last
// clean-up, so a later print never "restores" an earlier print's title.
let activePrints = 0;
let titleBeforePrints = '';

/** Copies `source` into a print root, prints it and cleans up after the print or a time-out. */
export async function runPrintJob(source: Element, { title, mountedAt, onAfterPrint }: PrintJobOptions): Promise<void> {
  let finished = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let root: HTMLElement | undefined;
  let style: HTMLStyleElement | undefined;

  const onAfterPrintEvent = () => void cleanup(true);

  async function cleanup(afterPrint: boolean) {
    if (finished) return;
    finished = true;
    if (timer !== undefined) clearTimeout(timer);
    window.removeEventListener('afterprint', onAfterPrintEvent);
    root?.remove();
    style?.remove();
    activePrints -= 1;
    if (activePrints === 0) {
      document.body.classList.remove(PRINTING_BODY_CLASS);
      document.title = titleBeforePrints;
    }
    if (afterPrint && onAfterPrint) {
      try {
        await onAfterPrint();
      } catch (error) {
        console.error('after print handler failed:', error);
      }
    }
  }

  if (activePrints === 0) titleBeforePrints = document.title;
  activePrints += 1;
  try {
    ensurePrintRuntimeStyle();
    document.getElementById(PRINT_ROOT_ID)?.remove();
    const copy = await cloneWithInlineImages(source);
    root = document.createElement('div');
    root.id = PRINT_ROOT_ID;
    root.className = PRINT_ROOT_CLASS;
    root.appendChild(copy);
    document.body.appendChild(root);
    style = document.createElement('style');
    style.setAttribute(PRINT_STYLE_ATTRIBUTE, 'true');
    style.textContent = REPORT_PRINT_CSS;
    document.head.appendChild(style);

    document.title = title;
    document.body.classList.add(PRINTING_BODY_CLASS);
    const waited = Date.now() - mountedAt;
    if (waited < PRINT_READY_DELAY_MS) await sleep(PRINT_READY_DELAY_MS - waited);
    await waitForPrintLayout(root);
    window.addEventListener('afterprint', onAfterPrintEvent, { once: true });
    // The print dialog holds the page like a question: the press that printed goes on from its close.
    gestures.ask(() => window.print());
    if (!finished) timer = setTimeout(() => void cleanup(false), PRINT_CLEANUP_TIMEOUT_MS);
  } catch (error) {
    await cleanup(false);
    console.error('인쇄 실행 실패:', error);
  }
}
