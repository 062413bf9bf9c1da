import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import DataTable, { compareCells, rangeText, searchRows, sortRows } from './DataTable';

afterEach(cleanup);

const columns = [
  { id: 'name', label: '이름' },
  { id: 'amount', label: '금액', align: 'right' as const },
  { id: 'memo', label: '비고', sortable: false },
];

const bodyRows = () => screen.getAllByRole('row').slice(1);
const firstCells = () => bodyRows().map((row) => within(row).getAllByRole('cell')[0].textContent);

describe('search and sort rules', () => {
  const rows = [
    { id: 41, name: '김철수', amount: 0, memo: '' },
    { id: 7, name: 'Lee', amount: 95, memo: null },
    { id: 3, name: '박영희', amount: 10000, memo: '감사' },
  ];

  it.each([
    ['41', [41]],
    ['lee', [7]],
    ['감사', [3]],
    ['0', [3]], // 10000 holds a 0; the zero amount itself never matches
    ['', [41, 7, 3]],
    ['없음', []],
  ])('search %j finds %j, also by fields not shown', (text, ids) => {
    expect(searchRows(rows, text).map((r) => r.id)).toEqual(ids);
  });

  it('drops rows without any truthy value even when the search is empty', () => {
    expect(searchRows([{ id: 0, name: '' }, { id: 1 }], '')).toEqual([{ id: 1 }]);
  });

  it.each([
    [9000, 10000, -1],
    [10000, 9000, 1],
    ['9000', '10000', 1],
    ['가', '나', -1],
    [null, '가', -1],
    [0, 'a', -1],
  ])('compareCells(%j, %j) has sign %d', (a, b, sign) => {
    expect(Math.sign(compareCells(a, b))).toBe(sign);
  });

  it('keeps equal rows in their order in both directions', () => {
    const tied = [
      { id: 1, k: 'b' },
      { id: 2, k: 'a' },
      { id: 3, k: 'b' },
      { id: 4, k: 'a' },
    ];
    expect(sortRows(tied, 'k', 'asc').map((r) => r.id)).toEqual([2, 4, 1, 3]);
    expect(sortRows(tied, 'k', 'desc').map((r) => r.id)).toEqual([1, 3, 2, 4]);
    expect(sortRows(tied, null, 'asc').map((r) => r.id)).toEqual([1, 2, 3, 4]);
  });
});

describe('DataTable in client mode', () => {
  const people = ['이순신', '강감찬', 'banana', '홍길동', 'Apple', '김유신'].map((name, k) => ({
    id: k + 1,
    name,
    amount: (k + 1) * 3000,
  }));

  it('shows the empty row and 0-0 / 총 0건, spanning only the data columns without actions', () => {
    render(<DataTable columns={columns} data={[]} />);
    const cell = screen.getByText('데이터가 없습니다');
    expect(cell.getAttribute('colspan')).toBe('3');
    expect(screen.getByText('0-0 / 총 0건')).toBeTruthy();
    expect(screen.getByText('페이지당 행 수:')).toBeTruthy();
    expect(screen.queryByText('관리')).toBeNull();
  });

  it.each([
    ['no rows yet', [], true, ['데이터를 불러오는 중...'], '불러오는 중...'],
    ['the rows it still shows', people.slice(0, 2), true, ['이순신', '강감찬'], '1-2 / 총 2건'],
    ['an answer without rows', [], false, ['데이터가 없습니다'], '0-0 / 총 0건'],
  ])('while loading, with %s', (_, data, loading, rows, range) => {
    const { container } = render(<DataTable columns={columns} data={data} loading={loading} />);
    expect(firstCells()).toEqual(rows);
    expect(screen.getByText(range)).toBeTruthy();
    expect(container.querySelector('.data-table-loading') !== null).toBe(loading);
  });

  it('adds the 관리 column and its buttons when actions are given', () => {
    const onEdit = vi.fn();
    const onDelete = vi.fn();
    const { rerender } = render(<DataTable columns={columns} data={people} onEdit={onEdit} onDelete={onDelete} />);
    expect(screen.getByText('관리')).toBeTruthy();
    fireEvent.click(screen.getAllByRole('button', { name: '수정' })[1]);
    expect(onEdit).toHaveBeenCalledWith(people[1]);
    fireEvent.click(screen.getAllByRole('button', { name: '삭제' })[0]);
    expect(onDelete).toHaveBeenCalledWith(people[0]);
    rerender(<DataTable columns={columns} data={[]} onDelete={onDelete} />);
    expect(screen.getByText('데이터가 없습니다').getAttribute('colspan')).toBe('4');
    expect(screen.queryByRole('button', { name: '수정' })).toBeNull();
  });

  it('sorts Korean names ascending, descending, then ascending again', () => {
    render(<DataTable columns={columns} data={people} />);
    const header = screen.getByRole('button', { name: '이름' });
    fireEvent.click(header);
    expect(firstCells()).toEqual(['강감찬', '김유신', '이순신', '홍길동', 'Apple', 'banana']);
    fireEvent.click(header);
    expect(firstCells()).toEqual(['banana', 'Apple', '홍길동', '이순신', '김유신', '강감찬']);
    fireEvent.click(header);
    expect(firstCells()[0]).toBe('강감찬');
    expect(screen.queryByRole('button', { name: '비고' })).toBeNull();
  });

  it('sorts amounts by value', () => {
    render(<DataTable columns={columns} data={[{ id: 1, amount: 10000 }, { id: 2, amount: 9000 }]} formatters={{ amount: (v) => `${v}원` }} />);
    fireEvent.click(screen.getByRole('button', { name: '금액' }));
    expect(bodyRows().map((row) => within(row).getAllByRole('cell')[1].textContent)).toEqual(['9000원', '10000원']);
  });

  it('pages 23 rows by ten, returns to page one on a new size or search', () => {
    const rows = Array.from({ length: 23 }, (_, k) => ({ id: k + 1, name: `n${k + 1}` }));
    render(<DataTable columns={columns} data={rows} />);
    fireEvent.click(screen.getByRole('button', { name: /next page/i }));
    fireEvent.click(screen.getByRole('button', { name: /next page/i }));
    expect(screen.getByText('21-23 / 총 23건')).toBeTruthy();
    expect(firstCells()).toEqual(['n21', 'n22', 'n23']);

    fireEvent.change(screen.getByRole('textbox', { name: '검색' }), { target: { value: 'n1' } });
    expect(screen.getByText('1-10 / 총 11건')).toBeTruthy();
  });

  it('shows its last page when the data shrink below the current page', () => {
    const rows = Array.from({ length: 23 }, (_, k) => ({ id: k + 1, name: `n${k + 1}` }));
    const { rerender } = render(<DataTable columns={columns} data={rows} />);
    fireEvent.click(screen.getByRole('button', { name: /next page/i }));
    fireEvent.click(screen.getByRole('button', { name: /next page/i }));
    rerender(<DataTable columns={columns} data={rows.slice(0, 12)} />);
    expect(screen.getByText('11-12 / 총 12건')).toBeTruthy();
    rerender(<DataTable columns={columns} data={[]} />);
    expect(screen.getByText('0-0 / 총 0건')).toBeTruthy();
  });

  it('calls the double-click action with the row', () => {
    const onRowDoubleClick = vi.fn();
    render(<DataTable columns={columns} data={people} onRowDoubleClick={onRowDoubleClick} />);
    fireEvent.doubleClick(bodyRows()[2]);
    expect(onRowDoubleClick).toHaveBeenCalledWith(people[2]);
  });
});

describe('DataTable in server mode', () => {
  it('shows the page as given, without search or sort, and reports paging', () => {
    const onPageChange = vi.fn();
    const onRowsPerPageChange = vi.fn();
    const rows = [{ id: 9, name: '나' }, { id: 8, name: '가' }];
    render(
      <DataTable
        columns={columns}
        data={rows}
        serverPagination={{ count: 120, page: 1, rowsPerPage: 50, onPageChange, onRowsPerPageChange }}
      />,
    );
    expect(screen.queryByRole('textbox', { name: '검색' })).toBeNull();
    expect(screen.queryByRole('button', { name: '이름' })).toBeNull();
    expect(firstCells()).toEqual(['나', '가']);
    // The range names the rows the page shows.
    expect(screen.getByText('51-52 / 총 120건')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /next page/i }));
    expect(onPageChange).toHaveBeenCalledWith(2);

    fireEvent.mouseDown(screen.getByRole('combobox'));
    fireEvent.click(screen.getByRole('option', { name: '100' }));
    expect(onRowsPerPageChange).toHaveBeenCalledWith(100);
  });
});

describe('rangeText', () => {
  it.each([
    [0, 10, 0, 0, '0-0 / 총 0건'],
    [2, 10, 3, 23, '21-23 / 총 23건'],
    [0, 50, 50, 120, '1-50 / 총 120건'],
    // the rows of the last page were deleted: no 51-50
    [1, 50, 0, 50, '0-0 / 총 50건'],
  ])('page %i of %i with %i rows of %i', (page, size, shown, count, text) => {
    expect(rangeText(page, size, shown, count)).toBe(text);
  });
});
