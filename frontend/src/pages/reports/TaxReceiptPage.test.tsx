import { cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const api = vi.hoisted(() => ({ get: vi.fn(), post: vi.fn() }));

vi.mock('../../lib/api', async (original) => {
  const real = await original<typeof import('../../lib/api')>();
  return { ...real, ApiClient: { get: api.get, post: api.post } };
});
// The print itself is the shared button's job; here only its after-print hook matters.
vi.mock('../../components/print/PrintButton', () => ({
  default: (props: { disabled?: boolean; title?: string; onAfterPrint?: () => unknown }) => (
    <button type="button" disabled={props.disabled} data-title={props.title} onClick={() => void props.onAfterPrint?.()}>
      인쇄
    </button>
  ),
}));

import TaxReceiptPage from './TaxReceiptPage';
import { memberCaption, receiptAmount, statementDate } from './taxReceiptForm';
import { formatNumber } from '../../lib/format';

configure({ asyncUtilTimeout: 5000 });

const MEMBERS = [
  { id: 1, name: '김철수', member_code: 'M001', phone: '010-1', birth_date: '1970-01-02', address: '서울', resident_number: '700102-1' },
  { id: 2, name: '이영희' },
];

interface Replies {
  profile?: Record<string, string>;
  summary?: { donation_count: number; total_amount: number };
  next?: (params: Record<string, unknown>) => Promise<unknown>;
}

function serve({ profile = { name: '은혜교회', pastor: '', legal_basis: '' }, summary, next }: Replies) {
  api.get.mockImplementation(async (path: string, config?: { params?: Record<string, unknown> }) => {
    if (path === '/api/settings/data-period') return { data: { recommended_year: 2024 } };
    if (path === '/api/members/') return { data: MEMBERS };
    if (path === '/api/settings/church') return { data: profile };
    if (path === '/api/settings/church-seal') throw new Error('seal not found');
    if (path === '/api/tax-receipts/summary') return { data: summary ?? { donation_count: 3, total_amount: 150000 } };
    if (path === '/api/tax-receipts/next-serial')
      return next ? next(config?.params ?? {}) : { data: { next_number: '2024-0005' } };
    throw new Error(`unexpected ${path}`);
  });
}

beforeEach(() => {
  // The issue date saved with a printed receipt is the local day of the print.
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2025, 0, 1, 0, 30));
  api.get.mockReset();
  api.post.mockReset();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function chooseMember(name: string) {
  fireEvent.mouseDown(screen.getAllByRole('combobox')[0]);
  fireEvent.click(within(await screen.findByRole('listbox')).getByText(name));
}

const serialField = () => screen.getByLabelText('일련번호') as HTMLInputElement;

describe('receipt texts', () => {
  it.each([
    [MEMBERS[0], '코드 M001 · 전화 010-1 · 생년 1970-01-02 · 서울'],
    [{ id: 3, phone: '010-2', address: '' }, '전화 010-2'],
    [MEMBERS[1], '교인 정보 없음'],
  ])('caption of %j', (member, caption) => {
    expect(memberCaption(member)).toBe(caption);
  });

  it('statement date has no zero padding and amounts write empty as 0', () => {
    expect(statementDate(new Date(2024, 2, 5))).toBe('2024 년 3 월 5 일');
    expect(receiptAmount(null, formatNumber)).toBe('0');
    expect(receiptAmount(1234567, formatNumber)).toBe('1,234,567');
  });
});

describe('receipt screen', { timeout: 30000 }, () => {
  it('shows the hint until a member is chosen, then the form with the next number', async () => {
    serve({});
    render(<TaxReceiptPage />);
    expect(await screen.findByText('교인을 선택하면 기부금영수증이 표시됩니다.')).toBeTruthy();
    expect(screen.getByRole('button', { name: '인쇄' })).toHaveProperty('disabled', true);
    await waitFor(() => expect(api.get).toHaveBeenCalledWith('/api/members/'));
    await chooseMember('김철수');
    await waitFor(() => expect(serialField().value).toBe('2024-0005'));
    expect(screen.getByText('합계: 150,000원 / 3건')).toBeTruthy();
    expect(screen.getByText('대상 기간: 2024-01-01 ~ 2024-12-31')).toBeTruthy();
    expect(screen.getByRole('button', { name: '인쇄' }).getAttribute('data-title')).toBe('기부금영수증_김철수_2024');
    const page = document.querySelector('.tax-receipt-page')!;
    expect(page.querySelector('.receipt-serial')!.textContent).toBe('일련번호2024-0005');
    // no pastor and no legal basis: the church name signs and the default basis is printed
    expect(page.querySelector('.receipt-signature-row')!.textContent).toContain('기부금 수령인\u00a0\u00a0\u00a0\u00a0은혜교회');
    expect(page.querySelector('.receipt-info-value.strong')!.textContent).toBe('「법인세법 시행령」 제39조제1항제1호마목');
    expect(page.querySelector('.receipt-seal-img')).toBeNull();
    expect(page.querySelector('.total-amount')!.textContent).toBe('150,000');
    expect(page.textContent).toContain('2024.12.31.');
    // empty cells keep their height with a no-break space
    const empty = [...page.querySelectorAll('.receipt-info-value')].filter((cell) => cell.textContent === '\u00a0');
    expect(empty.length).toBe(5); // church registration number and address, the three cells of 모집처
  });

  it('a confirmed print saves the typed number, then shows the stored one', async () => {
    let stored = '';
    serve({ next: async () => ({ data: { next_number: stored || '2024-0005' } }) });
    api.post.mockImplementation(async () => {
      stored = '2024-0007';
      return { data: { receipt_number: stored } };
    });
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    render(<TaxReceiptPage />);
    await waitFor(() => expect(api.get).toHaveBeenCalledWith('/api/members/'));
    await chooseMember('김철수');
    await waitFor(() => expect(serialField().value).toBe('2024-0005'));
    fireEvent.change(serialField(), { target: { value: '7' } });

    fireEvent.click(screen.getByRole('button', { name: '인쇄' }));
    await waitFor(() => expect(confirm).toHaveBeenCalledTimes(1));
    expect(confirm.mock.calls[0][0]).toBe(
      '인쇄가 실제로 완료되었습니까?\n취소했거나 출력하지 않았다면 [취소]를 누르세요.\n[확인]을 누를 때만 일련번호가 저장됩니다.',
    );
    expect(api.post).not.toHaveBeenCalled();
    expect(serialField().value).toBe('7');
    fireEvent.click(screen.getByRole('button', { name: '인쇄' }));
    await waitFor(() => expect(serialField().value).toBe('2024-0007'));
    expect(api.post).toHaveBeenCalledWith('/api/tax-receipts', {
      tax_year: 2024,
      member_id: 1,
      total_amount: 150000,
      receipt_number: '7',
      issue_date: '2025-01-01',
      memo: '김철수 2024년 기부금영수증',
    });
  });

  it('a refused save is shown with its detail and keeps the typed text', async () => {
    serve({});
    api.post.mockRejectedValue(new Error('이미 사용 중인 일련번호입니다: 2024-0003'));
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<TaxReceiptPage />);
    await waitFor(() => expect(api.get).toHaveBeenCalledWith('/api/members/'));
    await chooseMember('김철수');
    await waitFor(() => expect(serialField().value).toBe('2024-0005'));
    fireEvent.change(serialField(), { target: { value: '2024-0003' } });
    const reads = api.get.mock.calls.length;
    fireEvent.click(screen.getByRole('button', { name: '인쇄' }));
    await waitFor(() => expect(log).toHaveBeenCalledWith('기부금영수증 저장 실패:', expect.any(Error)));
    expect(api.get.mock.calls.length).toBe(reads); // no next-serial read after a failed save
    expect(serialField().value).toBe('2024-0003');
    expect(screen.getByRole('alert').textContent).toContain('기부금영수증 저장 실패: 이미 사용 중인 일련번호입니다: 2024-0003');
  });

  it('a member without offerings prints without asking or saving', async () => {
    serve({ summary: { donation_count: 0, total_amount: 0 } });
    const confirm = vi.spyOn(window, 'confirm');
    render(<TaxReceiptPage />);
    await waitFor(() => expect(api.get).toHaveBeenCalledWith('/api/members/'));
    await chooseMember('이영희');
    await screen.findByText('합계: 0원 / 0건');
    fireEvent.click(screen.getByRole('button', { name: '인쇄' }));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(confirm).not.toHaveBeenCalled();
    expect(api.post).not.toHaveBeenCalled();
  });

  it('a change of year shows the first number at once and ignores a late reply', async () => {
    const pending: ((value: unknown) => void)[] = [];
    serve({ next: () => new Promise((resolve) => pending.push(resolve)) });
    render(<TaxReceiptPage />);
    await waitFor(() => expect(api.get).toHaveBeenCalledWith('/api/members/'));
    await chooseMember('김철수');
    await waitFor(() => expect(serialField().value).toBe('2024-0001'));
    fireEvent.change(serialField(), { target: { value: '9' } });
    fireEvent.mouseDown(screen.getAllByRole('combobox')[1]);
    fireEvent.click(within(await screen.findByRole('listbox')).getByText('2022년'));
    await waitFor(() => expect(serialField().value).toBe('2022-0001'));
    await waitFor(() => expect(pending.length).toBe(2));
    pending[0]({ data: { next_number: '2024-0009' } });
    pending[1]({ data: { next_number: '2022-0004' } });
    await waitFor(() => expect(serialField().value).toBe('2022-0004'));
  });
});
