import Button from '@mui/material/Button';
import FileDownloadIcon from '@mui/icons-material/FileDownload';
import { bytesToBase64 } from '../../lib/api';
import { saveWorkbook } from '../../api/exchange';
import { errorDetail, errorText } from '../../lib/errors';
import { useAction } from '../../lib/useAction';
import { useNotice } from '../Notice';
import {
  XLSX_MIME_TYPE,
  buildExportWorkbook,
  exportFileName,
  type ExportColumn,
} from './exportWorkbook';

export interface ExcelExportButtonProps {
  data?: readonly Record<string, unknown>[];
  columns?: readonly ExportColumn[];
  filename?: string;
  label?: string;
  title?: string;
  subtitle?: string;
  /**
   * The screen's data is loading (or loading again): `data` is not yet the
   * figures that the screen's period, year or tab names, so the button is off
   * until they have come, as the print beside it is.
   */
  loading?: boolean;
  /** What the rows lack for the workbook, fetched when the button is pressed (the members' codes, say). */
  completeRows?: (data: readonly Record<string, unknown>[]) => Promise<readonly Record<string, unknown>[]>;
}

/**
 * The notice when the program could not save the workbook in its folder and
 * the web view downloaded it instead: what happened, where the file went, and
 * the system's reason.
 */
function downloadedInsteadText(name: string, reason: string): string {
  return [
    '프로그램의 저장 폴더에 엑셀 파일을 저장하지 못해 브라우저 다운로드 방식으로 처리했습니다.',
    `파일 위치: 브라우저의 다운로드 폴더 (${name})`,
    `원인: ${reason}`,
  ].join('\n');
}

export function downloadBytes(bytes: Uint8Array<ArrayBuffer>, name: string, type: string): void {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    URL.revokeObjectURL(url);
  }
}

export default function ExcelExportButton({
  data = [],
  columns = [],
  filename = 'export',
  label = '엑셀 내보내기',
  title = '',
  subtitle = '',
  loading = false,
  completeRows,
}: ExcelExportButtonProps) {
  const { busy, guard } = useAction();
  const { notify, notice } = useNotice({ autoHideMs: 7000 });

  const exportWorkbook = guard(async () => {
    try {
      const rows = completeRows ? await completeRows(data) : data;
      const bytes = buildExportWorkbook({ title, subtitle, data: rows, columns, filename });
      const name = exportFileName(filename);
      try {
        const saved = await saveWorkbook(name, bytesToBase64(bytes));
        notify(`엑셀 파일을 저장했습니다.\n${saved?.path ?? ''}`, 'success');
      } catch (saveError) {
        downloadBytes(bytes, name, XLSX_MIME_TYPE);
        notify(downloadedInsteadText(name, errorDetail(saveError)), 'warning');
      }
    } catch (error) {
      notify(`엑셀 내보내기 실패: ${errorText(error)}`, 'error');
    }
  });

  return (
    <>
      <Button
        variant="outlined"
        color="success"
        startIcon={<FileDownloadIcon />}
        disabled={busy || loading}
        onClick={() => void exportWorkbook()}
      >
        {busy ? '내보내는 중...' : label}
      </Button>
      {notice}
    </>
  );
}
