// 헌금 관리: the offerings of a period, paged on the server.
import type { SheetRow } from '../../components/excel/readSheetRows';
import { withListedMemberCodes } from '../../components/excel/importLinks';
import EntryListScreen, { groupedAmount } from './entryListScreen';
import DonationFormDialog from './DonationFormDialog';
import { importDonationRows } from './donationImport';
import { runImport } from './entryImport';
import { importPlan } from '../../lib/writeSeries';
import { exportColumns, listColumns, printColumns } from './entryColumns';
import { listAccounts } from '../../api/accounts';
import { DONATIONS, type DonationRow, type DonationSaveBody } from '../../api/donations';
import { listMembers } from '../../api/members';

export { PAYMENT_METHODS } from '../../api/entries';
export { DonationFormDialog };

const PARTY = { id: 'member_name', label: '성명' };
const TABLE_COLUMNS = listColumns(PARTY);
const PRINT_COLUMNS = printColumns(PARTY);
const EXPORT_COLUMNS = exportColumns(PARTY, { memberCode: true });

function importDonations(rows: SheetRow[], file: string) {
  return runImport(
    async () => {
      const [members, accounts] = await Promise.all([listMembers(), listAccounts('income')]);
      return { members, accounts };
    },
    ({ members, accounts }) =>
      importDonationRows(importPlan('donations', file), rows, members, accounts, (body) => DONATIONS.add(body as DonationSaveBody)),
  );
}

export default function DonationsPage() {
  return (
    <EntryListScreen<DonationRow>
      heading="헌금 관리"
      addLabel="헌금 등록"
      addColor="success"
      startKey="donation_startDate"
      endKey="donation_endDate"
      book={DONATIONS}
      listFailureText="헌금 목록 로드 실패"
      tableColumns={TABLE_COLUMNS}
      printTitle="헌금 관리 목록"
      printColumns={PRINT_COLUMNS}
      exportFilename="헌금관리"
      exportColumns={EXPORT_COLUMNS}
      completeExportRows={withListedMemberCodes}
      importColumns={['날짜', '성명', '항목', '금액']}
      deleteQuestion={(row) =>
        `헌금 ${row.member_name || row.donor_name || ''} ${groupedAmount(row.amount)}원을 삭제하시겠습니까?`
      }
      deletedText="헌금이 삭제되었습니다."
      screen="donations"
      importRows={importDonations}
      renderDialog={(props) => <DonationFormDialog {...props} />}
    />
  );
}
