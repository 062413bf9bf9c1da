// Cutting a printed list into A4 pages: by a fixed number of rows until the
// rows are laid out, then by their measured heights, so that no row is lost.

export const DEFAULT_PAGE_ROWS = 24;

/** Room for rows on a page, in px: the first page (under the summary), later pages, and the closing block of the last page. */
export interface PageSpace {
  first: number;
  later: number;
  closing: number;
}

/** The row count of a page: a positive whole number, else the default. */
export const pageRowLimit = (n: number) => (Number.isInteger(n) && n > 0 ? n : DEFAULT_PAGE_ROWS);

/** Cuts the list into consecutive pages by row count; an empty list is one empty page. */
export function splitBySizes<T>(rows: readonly T[], sizes: readonly number[]): T[][] {
  const pages: T[][] = [];
  let start = 0;
  for (const size of sizes) {
    pages.push(rows.slice(start, start + size));
    start += size;
  }
  return pages.length > 0 ? pages : [[]];
}

/** Row counts of the pages of `count` rows with at most `limit` a page. */
export function sizesByCount(count: number, limit: number): number[] {
  const size = pageRowLimit(limit);
  const sizes: number[] = [];
  for (let left = count; left > 0; left -= size) sizes.push(Math.min(size, left));
  return sizes.length > 0 ? sizes : [0];
}

/**
 * Row counts of the pages for rows of the given heights: a page takes rows while
 * they fit its room and it holds fewer than `limit`; every page holds at least one
 * row, so a row taller than a page still prints (on a page of its own). The closing
 * block goes under the last row; when it does not fit there, the last row moves on
 * to a new page with it (or the block stands alone when that page held one row).
 */
export function sizesByHeight(heights: readonly number[], space: PageSpace, limit: number): number[] {
  const most = pageRowLimit(limit);
  const room = (page: number) => (page === 0 ? space.first : space.later);
  const sizes: number[] = [];
  const used: number[] = [];
  let count = 0;
  let height = 0;
  for (const h of heights) {
    if (count > 0 && (count >= most || height + h > room(sizes.length))) {
      sizes.push(count);
      used.push(height);
      count = 0;
      height = 0;
    }
    count += 1;
    height += h;
  }
  sizes.push(count);
  used.push(height);
  const last = sizes.length - 1;
  if (space.closing > 0 && used[last] + space.closing > room(last)) {
    if (sizes[last] > 1) {
      sizes[last] -= 1;
      sizes.push(1);
    } else {
      sizes.push(0);
    }
  }
  return sizes;
}
