import { useState } from 'react';
import Alert from '@mui/material/Alert';
import Snackbar from '@mui/material/Snackbar';
import ExcelImportDialog from './ExcelImportDialog';

export const READ_ONLY_NOTICE = '이 페이지는 조회 전용입니다.\n데이터는 헌금관리, 지출관리, 교인관리에서 등록해주세요.';

/** The import button of a read-only screen: a confirmed file only brings up the notice. */
export default function ReadOnlyImportButton() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <ExcelImportDialog title="Excel 업로드" onUpload={() => setOpen(true)} />
      <Snackbar
        open={open}
        autoHideDuration={6000}
        onClose={() => setOpen(false)}
        anchorOrigin={{ vertical: 'bottom', horizontal: 'center' }}
      >
        <Alert severity="info" onClose={() => setOpen(false)} sx={{ whiteSpace: 'pre-line' }}>
          {READ_ONLY_NOTICE}
        </Alert>
      </Snackbar>
    </>
  );
}
