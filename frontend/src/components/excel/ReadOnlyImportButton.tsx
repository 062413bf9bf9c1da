import ExcelImportDialog from './ExcelImportDialog';
import { useNotice } from '../Notice';

export const READ_ONLY_NOTICE = '이 페이지는 조회 전용입니다.\n데이터는 헌금관리, 지출관리, 교인관리에서 등록해주세요.';

/** The import button of a read-only screen: a confirmed file only brings up the notice. */
export default function ReadOnlyImportButton() {
  const { notify, notice } = useNotice();
  return (
    <>
      <ExcelImportDialog title="Excel 업로드" onUpload={() => notify(READ_ONLY_NOTICE, 'info')} />
      {notice}
    </>
  );
}
