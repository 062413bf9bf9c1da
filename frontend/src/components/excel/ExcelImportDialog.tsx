import { useRef, useState, type ReactNode } from 'react';
import Alert from '@mui/material/Alert';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogTitle from '@mui/material/DialogTitle';
import LinearProgress from '@mui/material/LinearProgress';
import Table from '@mui/material/Table';
import TableBody from '@mui/material/TableBody';
import TableCell from '@mui/material/TableCell';
import TableContainer from '@mui/material/TableContainer';
import TableHead from '@mui/material/TableHead';
import TableRow from '@mui/material/TableRow';
import Typography from '@mui/material/Typography';
import UploadFileIcon from '@mui/icons-material/UploadFile';
import { errorText } from '../../lib/errors';
import { textOf } from '../../lib/rows';
import { useFormSubmit } from '../../lib/useAction';
import { useSeriesProgress } from '../../lib/writeSeries';
import { FileReadError, readFileBytes, readSheetRows, type SheetRow } from './readSheetRows';

export interface ExcelImportDialogProps {
  /** Takes the rows of the first sheet and the name of the file they were read from. */
  onUpload: (rows: SheetRow[], file: string) => unknown;
  acceptedColumns?: readonly string[];
  title?: string;
  icon?: ReactNode;
}

const PREVIEW_ROWS = 5;

export function normalizeImportTitle(title: string | null | undefined): string {
  return (title || '엑셀 불러오기').replaceAll('Excel 업로드', '엑셀 불러오기').replaceAll('엑셀 업로드', '엑셀 불러오기');
}

/** The required names that the first row lacks (an empty cell gives no key). */
export function missingColumns(rows: readonly SheetRow[], required: readonly string[] | undefined): string[] {
  if (!required || rows.length === 0) return [];
  const first = rows[0];
  return required.filter((name) => !Object.prototype.hasOwnProperty.call(first, name));
}

interface Preview {
  columns: string[];
  rows: SheetRow[];
  total: number;
}

export default function ExcelImportDialog({ onUpload, acceptedColumns, title, icon }: ExcelImportDialogProps) {
  const shownTitle = normalizeImportTitle(title);
  const [open, setOpen] = useState(false);
  const [file, setFile] = useState<File | null>(null);
  // One import per opening: the file handed over belongs to this opening, and a later one runs nothing.
  const { busy, sending, submit } = useFormSubmit(open);
  const [error, setError] = useState('');
  const [preview, setPreview] = useState<Preview | null>(null);
  const input = useRef<HTMLInputElement>(null);
  // How far the rows handed over have come, while the screen sends them.
  const progress = useSeriesProgress();

  const forget = () => {
    setFile(null);
    setPreview(null);
    setError('');
    if (input.current) input.current.value = '';
  };

  const close = () => {
    if (sending) return;
    setOpen(false);
    forget();
  };

  const choose = async (chosen: File | undefined) => {
    if (!chosen) return;
    setFile(chosen);
    setError('');
    setPreview(null);
    try {
      const rows = readSheetRows(await readFileBytes(chosen), acceptedColumns);
      if (rows.length === 0) {
        setError('엑셀 파일에 데이터가 없습니다');
        return;
      }
      setPreview({ columns: Object.keys(rows[0]), rows: rows.slice(0, PREVIEW_ROWS), total: rows.length });
    } catch (failure) {
      setError(`엑셀 파일을 읽는 중 오류가 발생했습니다: ${errorText(failure)}`);
    }
  };

  // A workbook without rows leaves nothing to import: 불러오기 waits for one with rows.
  const readable = Boolean(file && preview);

  const confirm = submit(async () => {
    if (!file || !readable) return false;
    setError('');
    try {
      const rows = readSheetRows(await readFileBytes(file), acceptedColumns);
      const missing = missingColumns(rows, acceptedColumns);
      if (missing.length > 0) {
        setError(`필수 컬럼이 누락되었습니다: ${missing.join(', ')}`);
        return false;
      }
      await onUpload(rows, file.name);
      setOpen(false);
      setFile(null);
      setPreview(null);
      if (input.current) input.current.value = '';
      return true;
    } catch (failure) {
      const prefix =
        failure instanceof FileReadError ? '파일 읽기 중 오류가 발생했습니다: ' : '불러오기 처리 중 오류가 발생했습니다: ';
      setError(prefix + errorText(failure));
      return false;
    }
  });

  return (
    <>
      <Button variant="outlined" startIcon={icon ?? <UploadFileIcon />} onClick={() => setOpen(true)}>
        {shownTitle}
      </Button>
      <Dialog open={open} onClose={close} maxWidth="md" fullWidth>
        <DialogTitle>{shownTitle}</DialogTitle>
        <DialogContent>
          <Button variant="contained" component="label" fullWidth disabled={busy}>
            파일 선택
            <input
              ref={input}
              type="file"
              hidden
              accept=".xlsx,.xls"
              onChange={(event) => void choose(event.target.files?.[0])}
            />
          </Button>
          {file && <Typography sx={{ mt: 1 }}>선택된 파일: {file.name}</Typography>}
          {error && (
            <Alert severity="error" sx={{ mt: 2 }}>
              {error}
            </Alert>
          )}
          {sending && (
            <Box sx={{ mt: 2 }}>
              <LinearProgress
                variant={progress ? 'determinate' : 'indeterminate'}
                value={progress && progress.total > 0 ? (progress.settled / progress.total) * 100 : 0}
              />
              <Typography variant="body2" sx={{ mt: 1 }}>
                불러오는 중...{progress && ` ${progress.settled} / ${progress.total}${progress.unit}`}
              </Typography>
            </Box>
          )}
          {preview && (
            <Box sx={{ mt: 2 }}>
              <Typography variant="subtitle2">미리보기 (총 {preview.total}개 행)</Typography>
              <TableContainer sx={{ maxHeight: 300, overflowX: 'auto' }}>
                <Table size="small" stickyHeader>
                  <TableHead>
                    <TableRow>
                      {preview.columns.map((column) => (
                        <TableCell key={column}>{column}</TableCell>
                      ))}
                    </TableRow>
                  </TableHead>
                  <TableBody>
                    {preview.rows.map((row, index) => (
                      <TableRow key={index}>
                        {preview.columns.map((column) => (
                          <TableCell key={column}>{textOf(row[column])}</TableCell>
                        ))}
                      </TableRow>
                    ))}
                  </TableBody>
                </Table>
              </TableContainer>
              {preview.total > PREVIEW_ROWS && (
                <Typography variant="caption" color="text.secondary">
                  * 첫 5개 행만 표시됩니다
                </Typography>
              )}
            </Box>
          )}
          {acceptedColumns && (
            <Box sx={{ mt: 2, p: 1.5, bgcolor: 'grey.100', borderRadius: 1 }}>
              <Typography variant="body2">필수 컬럼: {acceptedColumns.join(', ')}</Typography>
            </Box>
          )}
        </DialogContent>
        <DialogActions>
          <Button onClick={close} disabled={busy}>
            취소
          </Button>
          <Button variant="contained" onClick={() => void confirm()} disabled={!readable || busy}>
            불러오기
          </Button>
        </DialogActions>
      </Dialog>
    </>
  );
}
