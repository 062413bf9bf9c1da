import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import A4PrintDocument, { chunkRows } from './A4PrintDocument';
import PrintButton from './PrintButton';
import { PRINT_CLEANUP_TIMEOUT_MS, runPrintJob } from './printJob';
import { cloneWithInlineImages } from './printLayout';
import { sizesByHeight } from './printPages';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.title = '';
});

describe('chunkRows', () => {
  it.each([
    [0, 18, [[]]],
    [37, 18, [18, 18, 1]],
    [36, 18, [18, 18]],
    [5, 24, [5]],
    [30, 0, [24, 6]],
  ])('%d rows by %d', (count, n, sizes) => {
    const pages = chunkRows(Array.from({ length: count }, (_, k) => k), n);
    expect(pages.map((p) => (Array.isArray(sizes[0]) ? p : p.length))).toEqual(sizes);
  });
});

describe('sizesByHeight', () => {
  const space = { first: 100, later: 120, closing: 0 };
  const rows = (...heights: number[]) => heights;
  it.each([
    ['no rows: one empty page', rows(), space, 24, [0]],
    ['short rows fill up to the row limit', rows(10, 10, 10, 10, 10), space, 2, [2, 2, 1]],
    ['tall rows cut the page before the limit', rows(40, 40, 40, 40, 40, 40), space, 24, [2, 3, 1]],
    ['a row that fills a page exactly stays on it', rows(100, 120, 1), space, 24, [1, 1, 1]],
    ['a row taller than a page gets a page of its own', rows(10, 500, 10), space, 24, [1, 1, 1]],
    ['the closing block fits under the last row', rows(30, 30), { ...space, closing: 40 }, 24, [2]],
    ['the last row moves on with the closing block', rows(30, 30, 30), { ...space, closing: 20 }, 24, [2, 1]],
    ['the closing block stands alone after a single row', rows(95), { ...space, closing: 20 }, 24, [1, 0]],
  ])('%s', (_, heights, room, limit, sizes) => {
    const cut = sizesByHeight(heights, room, limit);
    expect(cut).toEqual(sizes);
    expect(cut.reduce((sum, n) => sum + n, 0)).toBe(heights.length);
  });
});

describe('A4PrintDocument', () => {
  const columns = [
    { id: 'date', label: '날짜', width: '20%' },
    { id: 'amount', label: '금액', align: 'right' as const },
  ];

  it('prints an empty list as one page with title, subtitle, header row and 1 / 1', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2024, 11, 31, 23, 59));
    const { container } = render(<A4PrintDocument title="헌금 목록" subtitle="2024년" columns={columns} data={[]} />);
    const pages = container.querySelectorAll('.a4-page');
    expect(pages).toHaveLength(1);
    expect(pages[0].querySelector('.a4-title')?.textContent).toBe('헌금 목록');
    expect(pages[0].querySelector('.a4-subtitle')?.textContent).toBe('2024년');
    expect(Array.from(pages[0].querySelectorAll('th')).map((th) => th.textContent)).toEqual(['날짜', '금액']);
    expect(pages[0].querySelectorAll('tbody tr')).toHaveLength(0);
    const footer = Array.from(pages[0].querySelectorAll('.a4-page-footer > *')).map((e) => e.textContent);
    expect(footer).toEqual(['출력일: 2024. 12. 31.', '1 / 1', '셀바네(Selvane) 교회재정 프로그램']);
  });

  it('splits 37 rows into pages of 18, 18 and 1 with the summary on the first only', () => {
    const data = Array.from({ length: 37 }, (_, k) => ({ id: k, date: `2024-01-${k}`, amount: k * 100 }));
    const { container } = render(
      <A4PrintDocument
        title="t"
        columns={columns}
        data={data}
        pageRows={18}
        summary={<b>합계</b>}
        formatters={{ amount: (v, row) => `${v}원#${row.id}` }}
      />,
    );
    const pages = Array.from(container.querySelectorAll('.a4-page'));
    expect(pages.map((p) => p.querySelectorAll('tbody tr').length)).toEqual([18, 18, 1]);
    expect(pages.map((p) => p.querySelector('.a4-summary') !== null)).toEqual([true, false, false]);
    expect(pages.map((p) => p.querySelector('.a4-subtitle'))).toEqual([null, null, null]);
    expect(pages.map((p) => p.querySelector('.a4-page-footer > :nth-child(2)')?.textContent)).toEqual([
      '1 / 3',
      '2 / 3',
      '3 / 3',
    ]);
    expect(pages[2].querySelector('tbody td:nth-child(2)')?.textContent).toBe('3600원#36');
    expect((pages[0].querySelector('th') as HTMLElement).style.width).toBe('20%');
  });

  it('treats data that is not a list as empty', () => {
    const { container } = render(<A4PrintDocument title="t" data={{} as any} />);
    expect(container.querySelectorAll('.a4-page')).toHaveLength(1);
  });
});

describe('cloneWithInlineImages', () => {
  it('inlines fetched images, keeps data URLs and leaves failed ones as they were', async () => {
    const source = document.createElement('div');
    source.innerHTML =
      '<img src="/seal.png"><img src="data:image/png;base64,AAAA"><img src="/missing.png"><img>';
    // The page's own Blob (jsdom's), as a browser's fetch would give.
    const fetchMock = vi.fn(async (url: string) =>
      url === '/seal.png'
        ? { ok: true, blob: async () => new Blob(['abc'], { type: 'image/png' }) }
        : { ok: false, blob: async () => new Blob([]) },
    );
    vi.stubGlobal('fetch', fetchMock);
    const copy = await cloneWithInlineImages(source);
    const srcs = Array.from(copy.querySelectorAll('img')).map((img) => img.getAttribute('src'));
    expect(srcs[0]).toMatch(/^data:image\/png;base64,/);
    expect(srcs.slice(1)).toEqual(['data:image/png;base64,AAAA', '/missing.png', null]);
    expect(fetchMock).toHaveBeenCalledTimes(2);
    expect(source.querySelector('img')?.getAttribute('src')).toBe('/seal.png');
  });
});

describe('runPrintJob', () => {
  let print: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    vi.useFakeTimers();
    print = vi.fn();
    vi.stubGlobal('print', print);
    document.title = '셀바네';
  });

  async function startPrint(onAfterPrint = vi.fn()) {
    const source = document.createElement('div');
    source.innerHTML = '<div class="a4-page">page</div>';
    const job = runPrintJob(source, { title: '헌금 목록 2024', mountedAt: Date.now() - 10000, onAfterPrint });
    await vi.advanceTimersByTimeAsync(1000);
    await job;
    return onAfterPrint;
  }

  const leftovers = () => ({
    roots: document.querySelectorAll('#print-root-live').length,
    styles: document.querySelectorAll('style[data-print-button-style="true"]').length,
    printing: document.body.classList.contains('printing-from-button'),
    title: document.title,
  });

  it('prints a copy in its own root and cleans up once after afterprint', async () => {
    const onAfterPrint = await startPrint();
    expect(print).toHaveBeenCalledTimes(1);
    expect(leftovers()).toEqual({ roots: 1, styles: 1, printing: true, title: '헌금 목록 2024' });
    expect(document.getElementById('print-root-live')?.className).toBe('print-root');
    expect(document.querySelectorAll('#print-button-runtime-style')).toHaveLength(1);

    window.dispatchEvent(new Event('afterprint'));
    await vi.advanceTimersByTimeAsync(0);
    expect(leftovers()).toEqual({ roots: 0, styles: 0, printing: false, title: '셀바네' });
    expect(onAfterPrint).toHaveBeenCalledTimes(1);

    window.dispatchEvent(new Event('afterprint'));
    await vi.advanceTimersByTimeAsync(PRINT_CLEANUP_TIMEOUT_MS);
    expect(onAfterPrint).toHaveBeenCalledTimes(1);
  });

  it('cleans up after 60 seconds without calling onAfterPrint when the dialog stays open', async () => {
    const onAfterPrint = await startPrint();
    await vi.advanceTimersByTimeAsync(PRINT_CLEANUP_TIMEOUT_MS - 1000);
    expect(leftovers().roots).toBe(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(leftovers()).toEqual({ roots: 0, styles: 0, printing: false, title: '셀바네' });
    window.dispatchEvent(new Event('afterprint'));
    await vi.advanceTimersByTimeAsync(0);
    expect(onAfterPrint).not.toHaveBeenCalled();
  });

  it('a second print replaces the first root and the original title comes back at the end', async () => {
    await startPrint();
    await startPrint();
    expect(leftovers()).toEqual({ roots: 1, styles: 2, printing: true, title: '헌금 목록 2024' });
    window.dispatchEvent(new Event('afterprint'));
    await vi.advanceTimersByTimeAsync(0);
    expect(leftovers()).toEqual({ roots: 0, styles: 0, printing: false, title: '셀바네' });
  });

  it('cleans up at once and logs when printing throws', async () => {
    print.mockImplementation(() => {
      throw new Error('no printer');
    });
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    await startPrint();
    expect(leftovers()).toEqual({ roots: 0, styles: 0, printing: false, title: '셀바네' });
    expect(log).toHaveBeenCalledWith('인쇄 실행 실패:', expect.any(Error));
  });

  it('logs a failing after-print handler after cleaning up', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    await startPrint(vi.fn(async () => Promise.reject(new Error('reload failed'))));
    window.dispatchEvent(new Event('afterprint'));
    await vi.advanceTimersByTimeAsync(0);
    expect(leftovers().roots).toBe(0);
    expect(log).toHaveBeenCalledWith('after print handler failed:', expect.any(Error));
  });
});

describe('PrintButton', () => {
  it('reads 인쇄 준비중 and is disabled for the first 1800 ms', async () => {
    vi.useFakeTimers();
    render(<PrintButton label="목록 인쇄" content={<p>내용</p>} />);
    const button = screen.getByRole('button', { name: '인쇄 준비중' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(1799));
    expect(button.disabled).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(screen.getByRole('button', { name: '목록 인쇄' })).toBe(button);
    expect(button.disabled).toBe(false);
  });

  it('prints the element of contentRef instead of rendering content', async () => {
    vi.useFakeTimers();
    const print = vi.fn();
    vi.stubGlobal('print', print);
    const target = document.createElement('div');
    target.innerHTML = '<p class="receipt">영수증</p>';
    document.body.appendChild(target);
    const { container } = render(<PrintButton contentRef={{ current: target }} content={<p>무시</p>} label="출력" />);
    expect(container.querySelector('div[aria-hidden="true"]')).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(1800));
    act(() => screen.getByRole('button', { name: '출력' }).click());
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(print).toHaveBeenCalledTimes(1);
    expect(document.querySelector('#print-root-live .receipt')?.textContent).toBe('영수증');
    window.dispatchEvent(new Event('afterprint'));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(document.getElementById('print-root-live')).toBeNull();
    target.remove();
  });

  it('with buildOnPrint lays the content out only while its print is prepared, and says so', async () => {
    vi.useFakeTimers();
    const print = vi.fn(() => {
      // The copy is printed while the button still reads that it is busy.
      screen.getByRole('button', { name: '인쇄 준비중' });
    });
    vi.stubGlobal('print', print);
    const { container } = render(<PrintButton buildOnPrint content={<p className="doc">긴 목록</p>} />);
    const holder = container.querySelector('div[aria-hidden="true"]') as HTMLElement;
    expect(holder.textContent).toBe('');
    await act(() => vi.advanceTimersByTimeAsync(1800));
    const button = screen.getByRole('button') as HTMLButtonElement;
    act(() => button.click());
    expect(screen.getByRole('button', { name: '인쇄 준비중' })).toBe(button);
    expect(button.disabled).toBe(true);
    // Not inside act: the content must be laid out while the print waits, as in the browser.
    await vi.advanceTimersByTimeAsync(1000);
    expect(print).toHaveBeenCalledTimes(1);
    expect(document.querySelector('#print-root-live .doc')?.textContent).toBe('긴 목록');
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(holder.textContent).toBe('');
    expect(screen.getByRole('button', { name: '인쇄' })).toBe(button);
    expect(button.disabled).toBe(false);
    window.dispatchEvent(new Event('afterprint'));
    await act(() => vi.advanceTimersByTimeAsync(0));
  });

  it('lays the content out off-screen at paper width', () => {
    const { container } = render(<PrintButton content={<p>내용</p>} />);
    const holder = container.querySelector('div[aria-hidden="true"]') as HTMLElement;
    expect(holder.style.position).toBe('fixed');
    expect(holder.style.left).toBe('-10000px');
    expect(holder.style.width).toBe('210mm');
    expect(holder.style.visibility).toBe('hidden');
    expect(holder.textContent).toBe('내용');
  });
});
