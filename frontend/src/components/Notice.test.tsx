import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { AlertColor } from '@mui/material/Alert';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useNotice, useStandingNotice, type NoticeOptions } from './Notice';

/** A screen with two buttons that give notices and a button elsewhere on the page. */
function Screen({ options }: { options?: NoticeOptions }) {
  const { notify, notice } = useNotice(options);
  return (
    <>
      <button onClick={() => notify('저장했습니다.\n/home/u/a.xlsx', 'success')}>first</button>
      <button onClick={() => notify('삭제 실패', 'error')}>second</button>
      <button>elsewhere</button>
      {notice}
    </>
  );
}

const shown = () => screen.queryByRole('alert');
const press = (name: string) => fireEvent.click(screen.getByText(name));
// Lets the bar's timer and its closing transition run.
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('useNotice', () => {
  it.each<[AlertColor, string]>([
    ['success', 'MuiAlert-colorSuccess'],
    ['info', 'MuiAlert-colorInfo'],
    ['warning', 'MuiAlert-colorWarning'],
    ['error', 'MuiAlert-colorError'],
  ])('shows a %s notice with its text, line breaks kept', (severity, colour) => {
    function One() {
      const { notify, notice } = useNotice();
      return (
        <>
          <button onClick={() => notify('업로드 완료: 성공 1개, 실패 1개\n행 2: 잘못된 금액', severity)}>go</button>
          {notice}
        </>
      );
    }
    render(<One />);
    expect(shown()).toBeNull();
    press('go');
    const bar = shown()!;
    expect(bar.textContent).toBe('업로드 완료: 성공 1개, 실패 1개\n행 2: 잘못된 금액');
    expect(bar.className).toContain(colour);
    expect(bar.className).toContain('MuiAlert-standard');
    expect(getComputedStyle(bar).whiteSpace).toBe('pre-line');
  });

  it('replaces the notice shown, and the newer one has its full time', () => {
    render(<Screen options={{ autoHideMs: 3000 }} />);
    press('first');
    wait(2500);
    press('second');
    expect(screen.getAllByRole('alert')).toHaveLength(1);
    expect(shown()!.textContent).toBe('삭제 실패');
    expect(shown()!.className).toContain('MuiAlert-colorError');
    // In two steps, so that a bar closed at the older notice's time has faded out by the check.
    wait(2000);
    wait(900);
    expect(shown()?.textContent).toBe('삭제 실패');
    wait(100);
    wait(1000);
    expect(shown()).toBeNull();
  });

  it.each<[string, (options: NoticeOptions) => void]>([
    [
      'by itself after its time',
      (options) => {
        wait((options.autoHideMs ?? 6000) - 1200);
        wait(1000);
        expect(shown()).not.toBeNull();
        wait(100);
      },
    ],
    ['on its close button', () => fireEvent.click(screen.getByRole('button', { name: 'Close' }))],
    ['on a click elsewhere', () => fireEvent.click(screen.getByText('elsewhere'))],
  ])('closes %s', (_how, close) => {
    for (const options of [{}, { autoHideMs: 7000 }]) {
      render(<Screen options={options} />);
      press('first');
      // Clicks that come with the notice (the one that gave it) do not close it.
      wait(100);
      expect(shown()).not.toBeNull();
      close(options);
      wait(1000);
      expect(shown()).toBeNull();
      // It opens again for the next notice.
      press('second');
      expect(shown()!.textContent).toBe('삭제 실패');
      cleanup();
    }
  });

  it('takes the solid look where a screen asks for it', () => {
    render(<Screen options={{ variant: 'filled' }} />);
    press('second');
    expect(shown()!.className).toContain('MuiAlert-filled');
  });

  // A screen whose load fails and answers again: the failure stands in the bar for as long as it holds.
  const closedByHand = vi.fn();
  function Standing({ failure }: { failure: string }) {
    const bar = useNotice();
    useStandingNotice(bar, failure, 'error', closedByHand);
    return (
      <>
        <button onClick={() => bar.notify('저장했습니다.', 'success')}>save</button>
        <button>elsewhere</button>
        {bar.notice}
      </>
    );
  }
  const FAILURE = '보고서 자료 조회 실패: database is locked';

  // The steps a second apart (a load failing or answering, or a press), then `after` ms for the bar to close, or not;
  // and whether the screen heard that the user closed it.
  it.each<[string, string[], number, string | null, number]>([
    ['stays past the bar\'s time and a click elsewhere', ['fail', 'elsewhere'], 10000, FAILURE, 0],
    ['goes when the screen loads again', ['fail', 'answer'], 1000, null, 0],
    ['gives way to a newer notice, which its own going leaves standing', ['fail', 'save', 'answer'], 1000, '저장했습니다.', 0],
    ['closes on its close button', ['fail', 'Close'], 1000, null, 1],
  ])('a standing notice %s', (_what, steps, after, left, closed) => {
    closedByHand.mockClear();
    const { rerender } = render(<Standing failure="" />);
    for (const step of steps) {
      if (step === 'fail' || step === 'answer') rerender(<Standing failure={step === 'fail' ? FAILURE : ''} />);
      else if (step === 'Close') fireEvent.click(screen.getByRole('button', { name: step }));
      else press(step);
      wait(1000);
    }
    wait(after);
    expect(shown()?.textContent ?? null).toBe(left);
    expect(closedByHand).toHaveBeenCalledTimes(closed);
  });
});
