import { cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const api = vi.hoisted(() => ({ get: vi.fn(), post: vi.fn(), invoke: vi.fn() }));

vi.mock('../../lib/api', async (original) => {
  const real = await original<typeof import('../../lib/api')>();
  return {
    ...real,
    ApiClient: { get: api.get, post: api.post },
    invokeCommand: api.invoke,
  };
});

import SystemSettingsPage from './SystemSettingsPage';
import { importSuccessText, resetSuccessText } from './systemSettingsTexts';
import { errorDetail as failureText } from '../../lib/errors';
import { ApiError } from '../../lib/api';

configure({ asyncUtilTimeout: 5000 });

const INFO = { size_mb: 0.12, last_modified: '2024-05-01T03:04:05Z', backup_directory: '/data/backups' };

beforeEach(() => {
  api.get.mockReset().mockResolvedValue({ data: INFO, status: 200 });
  api.post.mockReset();
  api.invoke.mockReset();
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const alertText = () => screen.queryByRole('alert')?.textContent ?? null;
const commands = () => api.invoke.mock.calls.map(([name]) => name);

/** Waits until the running action has let go of the screen's writing buttons (they share one mark). */
const idle = () =>
  waitFor(() => expect((screen.getByRole('button', { name: '복원 파일 선택' }) as HTMLButtonElement).disabled).toBe(false));

async function openScreen() {
  render(<SystemSettingsPage />);
  await screen.findByText('백업 폴더: /data/backups');
}

describe('texts of the replies', () => {
  it.each([
    ['bare text', 'No database file uploaded', 'No database file uploaded'],
    ['client error', new ApiError('file is not a database'), 'file is not a database'],
    ['plain error', new Error('boom'), 'boom'],
  ])('failure text of a %s', (_, error, text) => {
    expect(failureText(error)).toBe(text);
  });

  it('import text falls back to 0 counts and 확인 불가', () => {
    expect(importSuccessText({})).toBe(
      'V3.1 DB를 가져왔습니다. 교인 0건, 헌금 0건, 지출 0건을 확인했습니다. 자료 기준 연도는 확인 불가년입니다. 화면을 새로고침해 확인하십시오.',
    );
    expect(
      importSuccessText({ after_counts: { members: 3, donations: 10, expenses: 0 }, data_period: { recommended_year: 2023 } }),
    ).toBe(
      'V3.1 DB를 가져왔습니다. 교인 3건, 헌금 10건, 지출 0건을 확인했습니다. 자료 기준 연도는 2023년입니다. 화면을 새로고침해 확인하십시오.',
    );
  });

  it('reset text has three lines', () => {
    expect(resetSuccessText({ after_counts: { members: 0 }, backup_file: '/b/x.db' }).split('\n')).toEqual([
      'DB를 기본 상태로 초기화했습니다. 현재 교인 0건, 헌금 0건, 지출 0건입니다.',
      '초기화 전 DB는 자동 백업됐습니다: /b/x.db',
      '화면을 새로고침해 확인하십시오.',
    ]);
  });
});

describe('system settings screen', { timeout: 30000 }, () => {
  it('backs up, opens the folder, and reports a folder failure as a backup failure', async () => {
    await openScreen();
    api.post.mockResolvedValue({ data: { saved_path: '/data/backups/a.db', backup_directory: '/data/backups' } });
    api.invoke.mockResolvedValueOnce(null);
    fireEvent.click(screen.getByRole('button', { name: '데이터 백업' }));
    await waitFor(() => expect(alertText()).toBe('백업 완료: /data/backups/a.db'));
    expect(api.invoke).toHaveBeenCalledWith('open_folder', { path: '/data/backups' });
    expect(api.get).toHaveBeenCalledTimes(1); // no reload after a backup

    api.invoke.mockRejectedValueOnce('no desktop');
    await idle();
    fireEvent.click(screen.getByRole('button', { name: '데이터 백업' }));
    await waitFor(() => expect(alertText()).toBe('백업 실패: no desktop'));
  });

  it('restore: a cancelled dialog or a declined confirmation sends nothing', async () => {
    await openScreen();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    api.invoke.mockResolvedValueOnce(null);
    fireEvent.click(screen.getByRole('button', { name: '복원 파일 선택' }));
    await waitFor(() => expect(api.invoke).toHaveBeenCalledTimes(1));
    expect(api.invoke).toHaveBeenCalledWith('pick_restore_file', { defaultDir: '/data/backups' });
    expect(confirm).not.toHaveBeenCalled();

    api.invoke.mockResolvedValueOnce('/data/backups/a.db');
    await idle();
    fireEvent.click(screen.getByRole('button', { name: '복원 파일 선택' }));
    await waitFor(() => expect(confirm).toHaveBeenCalledTimes(1));
    expect(confirm).toHaveBeenCalledWith('현재 데이터베이스를 선택한 파일로 복원합니다.\n현재 데이터는 자동으로 백업됩니다. 계속할까요?');
    expect(commands()).toEqual(['pick_restore_file', 'pick_restore_file']);
    expect(alertText()).toBeNull();
  });

  it('restore: reads the file, posts it through api_request and reloads the information', async () => {
    await openScreen();
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    api.invoke
      .mockResolvedValueOnce('/x/b.db')
      .mockResolvedValueOnce(['b.db', 'AAAA'])
      .mockResolvedValueOnce({ data: { message: 'Database restored' } });
    fireEvent.click(screen.getByRole('button', { name: '복원 파일 선택' }));
    await waitFor(() => expect(alertText()).toBe('데이터베이스를 복원했습니다. 화면을 새로고침해 확인하십시오.'));
    expect(api.invoke).toHaveBeenNthCalledWith(2, 'read_file_as_base64', { path: '/x/b.db' });
    expect(api.invoke).toHaveBeenNthCalledWith(3, 'api_request', {
      request: {
        method: 'POST',
        path: '/api/backup/restore',
        params: {},
        body: {},
        files: [{ filename: 'b.db', content_base64: 'AAAA' }],
      },
    });
    expect(api.get).toHaveBeenCalledTimes(2);

    api.invoke.mockResolvedValueOnce('/x/b.db').mockResolvedValueOnce(['b.db', '']).mockRejectedValueOnce('No database file uploaded');
    await idle();
    fireEvent.click(screen.getByRole('button', { name: '복원 파일 선택' }));
    await waitFor(() => expect(alertText()).toBe('복원 실패: No database file uploaded'));
  });

  it('without information the folder button is hidden and the dialog starts in the fixed folder', async () => {
    api.get.mockRejectedValue(new ApiError('db gone'));
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<SystemSettingsPage />);
    await waitFor(() => expect(log).toHaveBeenCalledWith('데이터베이스 정보를 불러오지 못했습니다:', expect.anything()));
    expect(screen.queryByRole('button', { name: /백업 폴더 열기/ })).toBeNull();
    api.invoke.mockResolvedValueOnce(null);
    fireEvent.click(screen.getByRole('button', { name: '복원 파일 선택' }));
    await waitFor(() =>
      expect(api.invoke).toHaveBeenCalledWith('pick_restore_file', { defaultDir: 'C:\\셀바네_교회재정_프로그램\\_up_\\backups' }),
    );
  });

  it.each([['초기화 '], ['초기 화'], [''], [null]])('reset answered %j sends nothing', async (answer) => {
    await openScreen();
    vi.spyOn(window, 'prompt').mockReturnValue(answer);
    fireEvent.click(screen.getByRole('button', { name: 'DB 초기화' }));
    expect(api.post).not.toHaveBeenCalled();
  });

  it('reset with the word removes the default year and reports the counts', async () => {
    await openScreen();
    localStorage.setItem('selvane.defaultYear', '2022');
    const prompt = vi.spyOn(window, 'prompt').mockReturnValue('초기화');
    api.post.mockResolvedValue({ data: { after_counts: { members: 0, donations: 0, expenses: 0 }, backup_file: '/b/pre.db' } });
    fireEvent.click(screen.getByRole('button', { name: 'DB 초기화' }));
    await waitFor(() => expect(alertText()).toContain('초기화 전 DB는 자동 백업됐습니다: /b/pre.db'));
    expect(prompt.mock.calls[0][0]).toBe(
      '현재 V4 데이터베이스를 깨끗한 기본 DB로 초기화합니다.\n현재 DB는 자동 백업되지만, 화면의 모든 운영 데이터는 초기 상태로 바뀝니다.\n계속하려면 초기화 를 입력하세요.',
    );
    expect(api.post).toHaveBeenCalledWith('/api/backup/reset-clean');
    expect(localStorage.getItem('selvane.defaultYear')).toBeNull();
  });

  it('imports a version 3.1 file, keeps the year, accepts the same file again, and no file it did not ask for', async () => {
    await openScreen();
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    api.post.mockResolvedValue({ data: { after_counts: { members: 2, donations: 5, expenses: 1 }, data_period: { recommended_year: 2021 } } });
    const input = screen.getByTestId('v31-file') as HTMLInputElement;
    expect(input.accept).toBe('.db,.sqlite,.sqlite3');
    const file = new File([new Uint8Array([1, 2, 3])], 'old.db');
    const choose = async () => {
      await idle();
      fireEvent.click(screen.getByRole('button', { name: 'V3.1 DB 파일 선택' }));
      await idle();
      fireEvent.change(input, { target: { files: [file] } });
    };
    for (const round of [1, 2]) {
      await choose();
      await waitFor(() => expect(api.post).toHaveBeenCalledTimes(round));
      await waitFor(() => expect(alertText()).toContain('교인 2건, 헌금 5건, 지출 1건'));
    }
    const [path, form] = api.post.mock.calls[0];
    expect(path).toBe('/api/backup/import-v31');
    expect((form as FormData).get('file')).toBeInstanceOf(File);
    expect(localStorage.getItem('selvane.defaultYear')).toBe('2021');
    // A file handed over again, with no press that asked for it, runs nothing.
    await idle();
    fireEvent.change(input, { target: { files: [file] } });
    await idle();
    expect(api.post).toHaveBeenCalledTimes(2);

    api.post.mockRejectedValue(new ApiError('file is not a database'));
    await choose();
    await waitFor(() => expect(alertText()).toBe('V3.1 DB 가져오기 실패: file is not a database'));
  });

  it('test data: declined sends nothing; accepted shows the message and a refresh line', async () => {
    await openScreen();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    fireEvent.click(screen.getByRole('button', { name: '테스트 데이터 생성' }));
    expect(api.post).not.toHaveBeenCalled();
    api.post.mockResolvedValue({ data: { message: 'Dummy data created' } });
    // The declined run ends once its promise settles and the label comes back.
    await idle();
    fireEvent.click(screen.getByRole('button', { name: '테스트 데이터 생성' }));
    await waitFor(() => expect(alertText()).toBe('Dummy data created\n화면을 새로고침해 확인하십시오.'));
    expect(confirm).toHaveBeenCalledWith('테스트용 더미 데이터를 생성할까요?\n실제 운영 전 기능 확인에만 사용하십시오.');
  });
});
