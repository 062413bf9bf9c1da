// Steps that prepare a print: the runtime style, a copy of the content with
// its images inlined, and the waits until fonts, images and layout settle.
import { PRINT_RUNTIME_CSS } from './printCss';

export const PRINT_READY_DELAY_MS = 1800;
export const PRINT_RUNTIME_STYLE_ID = 'print-button-runtime-style';
export const PRINT_ROOT_ID = 'print-root-live';
export const PRINT_ROOT_CLASS = 'print-root';
export const PRINTING_BODY_CLASS = 'printing-from-button';
export const PRINT_STYLE_ATTRIBUTE = 'data-print-button-style';

export function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function nextFrame(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof window.requestAnimationFrame === 'function') window.requestAnimationFrame(() => resolve());
    else setTimeout(resolve, 16);
  });
}

export async function waitForAnimationFrames(count: number): Promise<void> {
  for (let k = 0; k < count; k += 1) await nextFrame();
}

export async function waitForFonts(): Promise<void> {
  try {
    await (document as Document & { fonts?: { ready?: Promise<unknown> } }).fonts?.ready;
  } catch {
    // fonts that do not report readiness are not waited for
  }
}

export function waitForImages(root: ParentNode): Promise<void> {
  const pending = Array.from(root.querySelectorAll('img')).filter((img) => !img.complete);
  return Promise.all(
    pending.map(
      (img) =>
        new Promise<void>((resolve) => {
          img.addEventListener('load', () => resolve(), { once: true });
          img.addEventListener('error', () => resolve(), { once: true });
        }),
    ),
  ).then(() => undefined);
}

export async function waitForPrintLayout(root: HTMLElement): Promise<void> {
  await waitForFonts();
  await waitForImages(root);
  await waitForAnimationFrames(3);
  root.getBoundingClientRect();
  root.querySelectorAll('.a4-page, .tax-receipt-page').forEach((page) => page.getBoundingClientRect());
  await sleep(450);
  await waitForAnimationFrames(2);
}

export function ensurePrintRuntimeStyle(): void {
  if (document.getElementById(PRINT_RUNTIME_STYLE_ID)) return;
  const style = document.createElement('style');
  style.id = PRINT_RUNTIME_STYLE_ID;
  style.textContent = PRINT_RUNTIME_CSS;
  document.head.appendChild(style);
}

export function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('image could not be read'));
    reader.readAsDataURL(blob);
  });
}

/** A deep copy of the element whose images carry their bytes as data URLs. */
export async function cloneWithInlineImages<T extends Element>(source: T): Promise<T> {
  const copy = source.cloneNode(true) as T;
  const originals = Array.from(source.querySelectorAll('img'));
  const copies = Array.from(copy.querySelectorAll('img'));
  await Promise.all(
    originals.map(async (img, index) => {
      const src = img.getAttribute('src');
      if (!src || src.startsWith('data:') || !copies[index]) return;
      try {
        const response = await fetch(src);
        if (!response.ok) return;
        copies[index].setAttribute('src', await blobToDataUrl(await response.blob()));
      } catch {
        // printed from its own address
      }
    }),
  );
  return copy;
}
