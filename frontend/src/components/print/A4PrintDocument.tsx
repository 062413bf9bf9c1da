import type { ReactNode } from 'react';

export interface A4Column {
  id: string;
  label: ReactNode;
  align?: 'left' | 'right' | 'center';
  /** A CSS width such as "12%". */
  width?: string;
}

export interface A4PrintDocumentProps<T extends Record<string, any> = Record<string, any>> {
  title: ReactNode;
  subtitle?: ReactNode;
  columns?: readonly A4Column[];
  data?: readonly T[];
  formatters?: Record<string, (value: any, row: T) => ReactNode>;
  pageRows?: number;
  summary?: ReactNode;
}

export const PRODUCT_LINE = '셀바네(Selvane) 교회재정 프로그램';
const DEFAULT_PAGE_ROWS = 24;

/** The pages of a list: consecutive runs of n rows, and one empty page for an empty list. */
export function chunkRows<T>(rows: readonly T[], n: number): T[][] {
  const size = Number.isInteger(n) && n > 0 ? n : DEFAULT_PAGE_ROWS;
  const pages: T[][] = [];
  for (let k = 0; k < rows.length; k += size) pages.push(rows.slice(k, k + size));
  return pages.length > 0 ? pages : [[]];
}

export default function A4PrintDocument<T extends Record<string, any>>({
  title,
  subtitle = '',
  columns = [],
  data = [],
  formatters = {},
  pageRows = DEFAULT_PAGE_ROWS,
  summary,
}: A4PrintDocumentProps<T>) {
  const pages = chunkRows(Array.isArray(data) ? data : [], pageRows);
  const printedOn = new Date().toLocaleDateString('ko-KR');

  return (
    <div className="a4-print-doc">
      {pages.map((rows, pageIndex) => (
        <section className="a4-page" key={pageIndex}>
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
                {rows.map((row, rowIndex) => (
                  <tr key={row.id ?? rowIndex}>
                    {columns.map((column) => {
                      const format = formatters[column.id];
                      return (
                        <td key={column.id} style={{ textAlign: column.align ?? 'left' }}>
                          {format ? format(row[column.id], row) : row[column.id]}
                        </td>
                      );
                    })}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <div className="a4-page-footer">
            <span>출력일: {printedOn}</span>
            <span>
              {pageIndex + 1} / {pages.length}
            </span>
            <span>{PRODUCT_LINE}</span>
          </div>
        </section>
      ))}
    </div>
  );
}
