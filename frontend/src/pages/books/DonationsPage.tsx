// 헌금 관리: the offerings of a period, paged on the server.
import { ApiClient } from '../../shell/api';
import type { SheetRow } from '../../components/excel/readSheetRows';
import EntryListScreen from './entryListScreen';
import DonationFormDialog from './DonationFormDialog';
import { importDonationRows, type ImportMember } from './donationImport';
import type { DonationRow } from './donationForm';
import { groupedAmount, importSummary, type AccountListRow } from './entryShared';

export { PAYMENT_METHODS } from './entryShared';
export { DonationFormDialog };

const TABLE_COLUMNS = [
  { id: 'date', label: '날짜' },
  { id: 'member_name', label: '성명' },
  { id: 'item_name', label: '항목' },
  { id: 'amount', label: '금액', align: 'right' as const },
  { id: 'memo', label: '메모' },
];

const EXPORT_COLUMNS = [
  { id: 'date', label: '날짜' },
  { id: 'member_name', label: '성명' },
  { id: 'item_name', label: '항목' },
  { id: 'amount', label: '금액', format: 'currency' },
  { id: 'memo', label: '메모' },
];

async function importDonations(rows: SheetRow[]) {
  let members: ImportMember[];
  let accounts: AccountListRow[];
  try {
    const [memberReply, accountReply] = await Promise.all([
      ApiClient.get<ImportMember[]>('/api/members/'),
      ApiClient.get<AccountListRow[]>('/api/accounts/', { params: { account_type: 'income' } }),
    ]);
    members = Array.isArray(memberReply.data) ? memberReply.data : [];
    accounts = Array.isArray(accountReply.data) ? accountReply.data : [];
  } catch (error) {
    console.error('Excel 업로드 실패', error);
    return { text: 'Excel 업로드 실패', severity: 'error' as const };
  }
  const tally = await importDonationRows(rows, members, accounts, (body) => ApiClient.post('/api/donations/', body));
  return importSummary(tally);
}

export default function DonationsPage() {
  return (
    <EntryListScreen<DonationRow>
      heading="헌금 관리"
      addLabel="헌금 등록"
      addColor="success"
      startKey="donation_startDate"
      endKey="donation_endDate"
      listPath="/api/donations/"
      countPath="/api/donations/count"
      listFailureText="헌금 목록 로드 실패"
      tableColumns={TABLE_COLUMNS}
      printTitle="헌금 관리 목록"
      printColumns={TABLE_COLUMNS}
      exportFilename="헌금관리"
      exportColumns={EXPORT_COLUMNS}
      importColumns={['날짜', '성명', '항목', '금액']}
      deleteQuestion={(row) =>
        `헌금 ${row.member_name || row.donor_name || ''} ${groupedAmount(row.amount)}원을 삭제하시겠습니까?`
      }
      deletePath={(row) => `/api/donations/${row.id}`}
      deletedText="헌금이 삭제되었습니다."
      importRows={importDonations}
      renderDialog={(props) => <DonationFormDialog {...props} />}
    />
  );
}
