// A list laid out as a series of A4 pages with a repeated title, a first-page
// summary, a bordered table and a page footer; pages are cut by the measured
// heights of the rows, so a row that wraps never pushes another off its page.
import { useEffect, useLayoutEffect, useReducer, useRef, useState, type ReactNode } from 'react';
import { cellOf, shownCell, type CellFormatter, type Row } from '../../lib/rows';
import { ensurePrintRuntimeStyle } from './printLayout';
import { DEFAULT_PAGE_ROWS, sizesByCount, sizesByHeight, splitBySizes, type PageSpace } from './printPages';

export interface A4Column {
  id: string;
  label: ReactNode;
  align?: 'left' | 'right' | 'center';
  /** A CSS width such as "12%". */
  width?: string;
}

/** A screen's columns as printed: the same ids, labels and alignment, with the widths of the paper. */
export function printedColumns(
  columns: readonly Omit<A4Column, 'width'>[],
  widths: Readonly<Record<string, string>>,
): A4Column[] {
  return columns.map(({ id, label, align }) => ({ id, label, align, width: widths[id] }));
}

export interface A4PrintDocumentProps<T extends Row = Row> {
  title: ReactNode;
  subtitle?: ReactNode;
  columns?: readonly A4Column[];
  data?: readonly T[];
  formatters?: Record<string, CellFormatter<T>>;
  /** The most rows a page holds; fewer when taller rows fill it first. */
  pageRows?: number;
  summary?: ReactNode;
  /** Printed under the table on the last page (signature lines). */
  closing?: ReactNode;
  /** Extra classes of the document and of each page. */
  className?: string;
  pageClassName?: string;
  rowClassName?: (row: T) => string | undefined;
  /** The right-hand text of every page footer. */
  footerText?: ReactNode;
}

export const PRODUCT_LINE = '셀바네(Selvane) 교회재정 프로그램';

/** Measures and rounding of the screen never quite match the paper's: each page keeps this much (px, ~1.5 mm) free. */
const PAGE_SLACK_PX = 6;

/** The pages of a list: consecutive runs of n rows, and one empty page for an empty list. */
export function chunkRows<T>(rows: readonly T[], n: number): T[][] {
  return splitBySizes(rows, sizesByCount(rows.length, n));
}

/** The height an element takes in its column, margins included; 0 for none. */
const outerHeight = (element: Element | null | undefined) => {
  if (!element) return 0;
  const style = getComputedStyle(element);
  return element.getBoundingClientRect().height + parseFloat(style.marginTop || '0') + parseFloat(style.marginBottom || '0');
};

/** The rows' heights and the room of the pages of a laid-out document; null while it is not laid out. */
function measure(doc: HTMLElement, rowCount: number): { heights: number[]; space: PageSpace } | null {
  const pages = Array.from(doc.querySelectorAll<HTMLElement>(':scope > .a4-page'));
  const first = pages[0];
  const wrap = first?.querySelector('.a4-table-wrap');
  const wrapHeight = wrap?.getBoundingClientRect().height ?? 0;
  if (!first || wrapHeight <= 0) return null;
  const rows = doc.querySelectorAll(':scope > .a4-page .a4-table > tbody > tr');
  if (rows.length !== rowCount) return null;
  const heights = Array.from(rows, (row) => row.getBoundingClientRect().height);
  const head = outerHeight(first.querySelector('.a4-table > thead'));
  const summary = outerHeight(first.querySelector('.a4-summary'));
  const closing = outerHeight(pages[pages.length - 1].querySelector('.a4-closing'));
  // The wrap fills what the header, the summary and (on the last page) the closing leave.
  const later = wrapHeight + summary + (pages.length === 1 ? closing : 0) - head - PAGE_SLACK_PX;
  return { heights, space: { first: later - summary, later, closing } };
}

/** Whether two page cuts are the same. */
const sameSizes = (a: readonly number[], b: readonly number[]) => a.length === b.length && a.every((n, k) => n === b[k]);

export default function A4PrintDocument<T extends Row>({
  title,
  subtitle = '',
  columns = [],
  data = [],
  formatters = {},
  pageRows = DEFAULT_PAGE_ROWS,
  summary,
  closing,
  className,
  pageClassName,
  rowClassName,
  footerText = PRODUCT_LINE,
}: A4PrintDocumentProps<T>) {
  const rows = Array.isArray(data) ? data : [];
  const doc = useRef<HTMLDivElement>(null);
  const [measured, setMeasured] = useState<number[] | null>(null);
  const [fontLoads, settleFonts] = useReducer((n: number) => n + 1, 0);
  const sizes =
    measured && measured.reduce((sum, n) => sum + n, 0) === rows.length ? measured : sizesByCount(rows.length, pageRows);
  const pages = splitBySizes(rows, sizes);
  const printedOn = new Date().toLocaleDateString('ko-KR');

  // New rows, columns or headings (or fonts) change the heights: measure again and
  // re-cut when the pages differ. A screen's other renders (typing in a form) leave
  // the rows as they were and cost no layout here.
  const hasSummary = Boolean(summary);
  const hasClosing = Boolean(closing);
  useLayoutEffect(() => {
    ensurePrintRuntimeStyle();
    if (!doc.current) return;
    const found = measure(doc.current, rows.length);
    if (!found) return;
    const next = sizesByHeight(found.heights, found.space, pageRows);
    if (!sameSizes(next, sizes)) setMeasured(next);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [rows, columns, pageRows, title, subtitle, hasSummary, hasClosing, fontLoads]);

  // Fonts that arrive later change the rows' heights; fonts already in were measured with
  // (a long list laid out once more costs seconds).
  useEffect(() => {
    const fonts = (document as Document & { fonts?: FontFaceSet }).fonts;
    if (!fonts?.addEventListener) return;
    if (fonts.status !== 'loaded') void fonts.ready?.then(settleFonts, () => {});
    fonts.addEventListener('loadingdone', settleFonts);
    return () => fonts.removeEventListener('loadingdone', settleFonts);
  }, []);

  return (
    <div ref={doc} className={className ? `a4-print-doc ${className}` : 'a4-print-doc'}>
      {pages.map((pageRowsShown, pageIndex) => (
        <section className={pageClassName ? `a4-page ${pageClassName}` : 'a4-page'} key={pageIndex}>
          <div className="a4-page-header">
            <h2 className="a4-title">{title}</h2>
            {subtitle ? <div className="a4-subtitle">{subtitle}</div> : null}
            {pageIndex === 0 && summary ? <div className="a4-summary">{summary}</div> : null}
          </div>
          <div className="a4-table-wrap">
            <table className="a4-table">
              <thead>
                <tr>
                  {columns.map((column) => (
                    <th key={column.id} style={{ textAlign: column.align ?? 'left', width: column.width }}>
                      {column.label}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {pageRowsShown.map((row, rowIndex) => (
                  <tr key={String(cellOf(row, 'id') ?? rowIndex)} className={rowClassName?.(row)}>
                    {columns.map((column) => {
                      return (
                        <td key={column.id} style={{ textAlign: column.align ?? 'left' }}>
                          {shownCell(row, column.id, formatters[column.id])}
                        </td>
                      );
                    })}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          {closing && pageIndex === pages.length - 1 ? <div className="a4-closing">{closing}</div> : null}
          <div className="a4-page-footer">
            <span>출력일: {printedOn}</span>
            <span>
              {pageIndex + 1} / {pages.length}
            </span>
            <span>{footerText}</span>
          </div>
        </section>
      ))}
    </div>
  );
}
