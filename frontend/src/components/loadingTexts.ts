// What the screens say while a load runs, in place of rows and figures that
// have not come yet (never "데이터가 없습니다" before the answer).

/** A table or list whose rows have not come yet. */
export const LOADING_TEXT = '데이터를 불러오는 중...';

/** A figure (a total, a count, a card) that has not come yet. */
export const LOADING_FIGURE = '불러오는 중...';

/** A figure whose load failed: the screen says why in its notice bar. */
export const NO_FIGURE = '-';

/** What a list without rows says: that it is loading, else `none`. */
export function noRowsText(loading: boolean, none = '데이터가 없습니다'): string {
  return loading ? LOADING_TEXT : none;
}

/** A figure as shown: its text, or the loading words while it has not come. */
export function figureText<T>(loading: boolean, figure: T): T | string {
  return loading ? LOADING_FIGURE : figure;
}
